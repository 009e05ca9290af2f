#!/usr/bin/env bash
# The main job: builds the plugin and the simulated server, then plays the demo story.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh linux
jobs=$(nproc 2>/dev/null || echo 2)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Quiet when the build works; the compiler's own words when it does not.
if ! { cmake --preset dev && cmake --build --preset dev -j "$jobs"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "demo: the build failed (the compiler's output is above)" >&2
  exit 1
fi
build/dev/sim/mendwell-sim demo
