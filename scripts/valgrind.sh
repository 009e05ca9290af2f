#!/usr/bin/env bash
# Runs the test suites and the scenarios under valgrind's memcheck on a plain (unsanitized) build;
# any error valgrind reports fails the run.
#   scripts/valgrind.sh [preset (ci)]
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-ci}
build=build/$preset
jobs=$(nproc 2>/dev/null || echo 2)
command -v valgrind >/dev/null || bash scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"

# 99 is no exit status of the programs under test, so it can only mean a valgrind error.
memcheck=(valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite
          --track-origins=yes --suppressions=scripts/valgrind.supp)
export GTEST_COLOR=no
status=0
# Every test program, as the build lists them. Each one's own output goes to its log, so that only
# what failed, and where, shows here.
mapfile -t suites <"$build/test_programs.txt"
((${#suites[@]})) || { echo "valgrind: $build lists no test program"; exit 2; }
for suite in "${suites[@]}"; do
  log="$build/valgrind-$(basename "$suite").log"
  echo "=== valgrind: $suite"
  "${memcheck[@]}" "$suite" --gtest_brief=1 >"$log" 2>&1 ||
    { grep -E '^\[  FAILED  \]|^==[0-9]+== [A-Z]' "$log" | head -20
      echo "valgrind: $suite failed; see $log"; status=1; }
done
echo "=== valgrind: the scenarios"
for scenario in tests/scenarios/*.mws; do
  "${memcheck[@]}" "$build/sim/mendwell-sim" --script "$scenario" >"$build/valgrind-$(basename "$scenario").log" 2>&1 ||
    { echo "valgrind: $scenario failed; see $build/valgrind-$(basename "$scenario").log"; status=1; }
done
exit "$status"
