#!/usr/bin/env bash
# The main job: builds the plugin and the simulated server, then plays the demo story.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh linux
jobs=$(nproc 2>/dev/null || echo 2)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# One line for each tenth of the build while it works; the compiler's own words when it does not.
# Read by the shell line by line as ninja writes them: awk and tr would hold them back in a pipe.
progress() {
  local line step steps tenth shown=0
  while IFS= read -r line; do
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
    step=${BASH_REMATCH[1]} steps=${BASH_REMATCH[2]}
    tenth=$((step * 10 / steps))
    if ((tenth > shown)); then
      shown=$tenth
      echo "demo: building, step $step of $steps"
    fi
  done
}
echo "demo: building the plugin and the simulated server (a few minutes on two cores)"
if ! { cmake --preset dev >"$log" 2>&1 &&
  cmake --build --preset dev -j "$jobs" 2>&1 | tee -a "$log" | progress; }; then
  cat "$log" >&2
  echo "demo: the build failed (the compiler's output is above)" >&2
  exit 1
fi
build/dev/sim/mendwell-sim demo
