#!/usr/bin/env bash
# Builds and runs every test: Linux with warnings as errors, Linux under GCC's and clang's
# sanitizers, the Windows build under wine, and a short run of each fuzz target. Installs what is
# missing first.
#   MENDWELL_FUZZ_SECONDS=<n> sets how long each fuzz target runs (20).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

for preset in ci asan clang-asan windows fuzz; do
  echo "=== ${preset}: configure, build, test"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

bash fuzz/run.sh build/fuzz "${MENDWELL_FUZZ_SECONDS:-20}"

if [[ ! -d ../shared/corpus ]]; then
  echo "note: ../shared/corpus is absent beside the checkout: the JSON corpus tests (CorpusTest.*)"
  echo "note: were skipped, and the fuzzers started from their own seeds only"
fi
