#!/usr/bin/env bash
# Runs the RCON tests with node against a simulator: run.sh PROGRAM [RUNNER...]; exit 77 (ctest's
# skip) when node or the pinned client is missing, which scripts/setup.sh installs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
node=$(command -v node || command -v nodejs || true)
if [[ -z $node ]]; then
  echo "rcon tests: SKIPPED: node is not installed (bash scripts/setup.sh installs it)"
  exit 77
fi
if [[ ! -f $here/node_modules/rcon-srcds/package.json ]]; then
  echo "rcon tests: SKIPPED: the RCON client is not installed in tests/rcon (bash scripts/setup.sh)"
  exit 77
fi
exec "$node" "$here/rcon_test.js" "$@"
