#!/usr/bin/env bash
# The main job: builds the plugin and the simulated server, then plays the demo story.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
exec build/dev/sim/mendwell-sim demo
