#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine, in the build's own prefix, with no display.
# Usage: wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
#   MENDWELL_MSVCP140=<msvcp140.dll>: the program runs on that msvcp140.dll (the one built from
#   Microsoft's sources) in place of wine's own, in a prefix of its own beside PREFIX.
set -euo pipefail

if (($# < 2)); then
  echo "usage: $0 PREFIX PROGRAM.exe [ARGUMENTS...]" >&2
  exit 2
fi
# Wine takes only an absolute prefix; a relative one is taken from where the runner was started.
runtime=${MENDWELL_MSVCP140:-}
if [[ -n $runtime && ! -f $runtime ]]; then
  echo "$0: MENDWELL_MSVCP140 names $runtime, which does not exist: build it first" >&2
  exit 1
fi
prefix_dir=$1${runtime:+-msvcp140}
mkdir -p "$prefix_dir"
prefix=$(cd "$prefix_dir" && pwd)
shift

export WINEPREFIX=$prefix
export WINEARCH=win64
# Also hides Debian's hint about the missing 32-bit wine, which a 64-bit build never needs. The
# errors of wine's memory setup stay on: the one start failure that is wine's own shows there.
export WINEDEBUG=${MENDWELL_WINEDEBUG:--all,err+virtual}
# No mono or gecko install prompts; the project's own version.dll beside the exe, not wine's.
export WINEDLLOVERRIDES="mscoree,mshtml=;version=n,b"
# Native only: a DLL that failed to load must fail the program, never fall back to wine's.
if [[ -n $runtime ]]; then
  WINEDLLOVERRIDES+=";msvcp140=n"
fi
unset DISPLAY WAYLAND_DISPLAY
# Wine converts every file name and argument between Windows' UTF-16 and the Unix locale's
# character set: in a locale that is not UTF-8 (none set, as on a fresh system, or one that is not
# installed) a name outside ASCII would become "?" or the wrong letters. C.UTF-8 is always there.
if [[ $(locale charmap 2>/dev/null) != UTF-8 ]]; then
  export LC_ALL=C.UTF-8
fi

if command -v wine64 >/dev/null; then
  wine=wine64
elif command -v wine >/dev/null; then
  wine=wine
else
  echo "$0: wine is not installed: run scripts/setup.sh" >&2
  exit 127
fi

# Wine's background services outlive the program that starts them and hold on to its output, so a
# caller that reads the output to its end (ctest does) would wait seconds for them to quit. Start
# the server and the services here, with their output elsewhere; the server stays a few seconds
# after the last program, so that a run of tests shares them. The services never get the lock's
# descriptor: they would hold the lock for as long as they run.
# Programs started side by side check for the server one at a time: one that found the server
# still starting would run while the prefix is being made or its services started, and fail at
# random.
mkdir -p "$prefix"
exec 9>"$prefix/.mendwell-lock"
flock 9
if ! wineserver -k0 2>/dev/null; then
  wineserver -p5 </dev/null >/dev/null 2>&1 9>&- || true
  if [[ ! -f $prefix/.mendwell-ready ]]; then
    if ! "$wine" wineboot --init </dev/null >"$prefix/wineboot.log" 2>&1 9>&-; then
      echo "$0: making the wine prefix $prefix failed; see $prefix/wineboot.log" >&2
      exit 1
    fi
    touch "$prefix/.mendwell-ready"
  else
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
  fi
fi
# The prefix's own system folder holds the runtime: every program and module of the run finds
# it there, whichever folder it was loaded from. A rebuilt one replaces the last.
if [[ -n $runtime ]] && ! cmp -s "$runtime" "$prefix/drive_c/windows/system32/msvcp140.dll"; then
  cp "$runtime" "$prefix/drive_c/windows/system32/msvcp140.dll.new"
  mv "$prefix/drive_c/windows/system32/msvcp140.dll.new" "$prefix/drive_c/windows/system32/msvcp140.dll"
fi
exec 9>&-

# Now and then wine 8 fails to start a program at all: "failed to map the shared user data"
# (c0000018), a clash at the fixed address it needs, before any code of the program runs. Only
# that start is made again, and it is said; any failure of the program itself stands, and always
# says something, also when the program could print nothing.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
for attempt in 1 2 3; do
  # The program's errors go on to the caller as they come, and into a copy for the check below.
  { "$wine" "$@" 2>&1 1>&3 3>&- | tee "$errors" >&2; } 3>&1 && status=0 || status=${PIPESTATUS[0]}
  if ((status != 0)) && grep -q "failed to map the shared user data" "$errors"; then
    echo "$0: wine could not start $(basename "$1") (attempt $attempt); starting it again" >&2
    continue
  fi
  break
done
if ((status != 0)); then
  echo "$0: $(basename "$1") exited with status $status under wine" >&2
fi
exit "$status"
