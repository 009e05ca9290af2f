#!/usr/bin/env bash
# Lays out a server as a real one (the game program, the host and its config.json in
# ShooterGame/Binaries/Win64, Mendwell in its ArkApi/Plugins/Mendwell/), plays an input on it
# under wine and checks what the input's "# expect" lines ask of the game's trace and of the
# host's own log file:
#   # expect trace <text>       a trace line of the step before holds the text (of the start
#                               before the first step)
#   # expect no trace <text>    no trace line of the step before holds it
#   # expect log <text>         a line of the host's log file (logs/ArkApi_*.log) holds it
#   # expect no log <text>      no line of it holds it
#   # expect exit <status>      the program's exit status (0 without this line)
#   # pdb lacks <Class::Function>  the game's PDB has no function of that name
# Usage: run_server.sh WINE-PREFIX HOST-BIN HOST-CONFIG MODULE PLUGIN-INFO PLUGIN-CONFIG INPUT ROOT
set -euo pipefail
if (($# != 8)); then
  echo "usage: $0 WINE-PREFIX HOST-BIN HOST-CONFIG MODULE PLUGIN-INFO PLUGIN-CONFIG INPUT ROOT" >&2
  exit 2
fi
prefix=$1 bin=$2 host_config=$3 module=$4 plugin_info=$5 plugin_config=$6 input=$7 root=$8
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$root"
win64=$root/ShooterGame/Binaries/Win64
plugin=$win64/ArkApi/Plugins/Mendwell
mkdir -p "$plugin"
cp "$bin/ShooterGameServer.exe" "$bin/ShooterGameServer.pdb" "$bin/ShooterGameServer.pdb.dump" \
  "$bin/version.dll" "$win64/"
cp "$host_config" "$win64/config.json"
cp "$module" "$plugin/Mendwell.dll"
cp "$plugin_info" "$plugin/PluginInfo.json"
cp "$plugin_config" "$plugin/config.json"
cp "$input" "$root/input.txt"
while IFS= read -r name; do
  sed -i "s/\`${name}\`/\`${name}_lacking\`/" "$win64/ShooterGameServer.pdb.dump"
done < <(sed -n 's/^# pdb lacks //p' "$input")

status=0
"$here/../wine-run.sh" "$prefix" "$win64/ShooterGameServer.exe" "Z:$root/input.txt" \
  "Z:$root/trace.txt" >"$root/console.txt" 2>&1 || status=$?
# The host's console took the program's standard output; what wine printed is kept beside.
trace=$root/trace.txt
log=$(ls "$win64"/logs/ArkApi_*.log 2>/dev/null | head -1 || true)
failed=0
say() {
  echo "$input: $*" >&2
  failed=1
}
has() { [[ -f $1 ]] && grep -qF -- "$2" "$1"; }
# The trace of step k: the lines after the game's echo of the k-th input line ("> ...") and
# before the next echo; step 0 is the start.
step=0
step_trace() {
  [[ -f $trace ]] && awk -v k="$step" '/^[0-9]+s  > /{n++; next} n==k' "$trace"
}
expected_status=0
while IFS= read -r line; do
  case $line in
    "# expect trace "*) step_trace | grep -qF -- "${line#\# expect trace }" || say "step $step: no trace line holds: ${line#\# expect trace }" ;;
    "# expect no trace "*) ! step_trace | grep -qF -- "${line#\# expect no trace }" || say "step $step: a trace line holds: ${line#\# expect no trace }" ;;
    "# expect log "*) has "$log" "${line#\# expect log }" || say "no line of the host's log holds: ${line#\# expect log }" ;;
    "# expect no log "*) ! has "$log" "${line#\# expect no log }" || say "a line of the host's log holds: ${line#\# expect no log }" ;;
    "# expect exit "*) expected_status=${line#\# expect exit } ;;
    "#"* | "") ;;
    *) step=$((step + 1)) ;;
  esac
done <"$input"
((status == expected_status)) || say "the server exited with $status, not $expected_status"
if ((failed)); then
  echo "--- trace ($trace)" >&2
  cat "$trace" >&2 || true
  echo "--- the host's log (${log:-none})" >&2
  [[ -n $log ]] && cat "$log" >&2
  echo "--- wine's output" >&2
  cat "$root/console.txt" >&2
  exit 1
fi
echo "$input: passed"
