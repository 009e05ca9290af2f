#!/usr/bin/env bash
# Plays a scenario script of the simulator on the real host: a server root laid out as a real one
# (the simulator as ShooterGameServer.exe, with its PDB and its dump, the host's version.dll and
# config.json in ShooterGame/Binaries/Win64, Mendwell in its ArkApi/Plugins/Mendwell/), the
# script run there under wine. Its exit status is the simulator's; lines of the script that the
# simulator takes as comments ask for more, of the server's files:
#   # pdb lacks <Class::Function>   the game's PDB has no function of that name
#   # expect host log <text>        a line of the host's own log file (logs/ArkApi_*.log) holds it
# Usage: run_scenario.sh WINE-PREFIX SIM-BIN HOST-CONFIG MODULE PLUGIN-INFO PLUGIN-CONFIG SCRIPT ROOT
set -euo pipefail
if (($# != 8)); then
  echo "usage: $0 WINE-PREFIX SIM-BIN HOST-CONFIG MODULE PLUGIN-INFO PLUGIN-CONFIG SCRIPT ROOT" >&2
  exit 2
fi
prefix=$1 bin=$2 host_config=$3 module=$4 plugin_info=$5 plugin_config=$6 script=$7 root=$8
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
# A name after "# pdb lacks" is one the game's PDB does not have.
while IFS= read -r name; do
  sed -i "s/\`${name}\`/\`${name}_lacking\`/" "$win64/ShooterGameServer.pdb.dump"
done < <(sed -n 's/^# pdb lacks //p' "$script")
status=0
"$here/../wine-run.sh" "$prefix" "$win64/ShooterGameServer.exe" --root "Z:$root" \
  --script "Z:$(cd "$(dirname "$script")" && pwd)/$(basename "$script")" || status=$?
log=$(ls "$win64"/logs/ArkApi_*.log 2>/dev/null | head -1 || true)
while IFS= read -r text; do
  if [[ -z $log ]] || ! grep -qF -- "$text" "$log"; then
    echo "$script: no line of the host's log (${log:-none}) holds: $text" >&2
    status=1
  fi
done < <(sed -n 's/^# expect host log //p' "$script")
exit "$status"
