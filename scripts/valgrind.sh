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

# 99 is no exit status of the programs under test, so it can only mean a valgrind error. Deep
# stacks, so that a suppression can name the test an allocation was made in.
memcheck=(valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite
          --track-origins=yes --num-callers=40 --suppressions=scripts/valgrind.supp)
export GTEST_COLOR=no

# The tests that cannot run under valgrind, by program, and why: they are left out, and said so.
declare -A left_out=(
  [mendwell_sim_tests]=Input.AScriptBiggerThanTheMemoryRunsAsAStream
)
declare -A why=(
  [mendwell_sim_tests]="it bounds the process's address space, which valgrind's own memory fills"
)

failed=()
# Says what failed and where its log is; the run goes on with the next.
fail() {  # what, its log
  echo "valgrind: $1 failed; see $2"
  failed+=("$1")
}

# Every test program, as the build lists them. Each one's own output goes to its log, so that only
# what failed, and where, shows here.
mapfile -t suites <"$build/test_programs.txt"
((${#suites[@]})) || { echo "valgrind: $build lists no test program"; exit 2; }
for suite in "${suites[@]}"; do
  name=$(basename "$suite")
  log="$build/valgrind-$name.log"
  filter=()
  echo "=== valgrind: $suite"
  if [[ -v left_out[$name] ]]; then
    echo "valgrind: not run under valgrind: ${left_out[$name]}, as ${why[$name]}"
    filter=(--gtest_filter="-${left_out[$name]}")
  fi
  if ! "${memcheck[@]}" "$suite" --gtest_brief=1 "${filter[@]}" >"$log" 2>&1; then
    grep -E '^\[  FAILED  \]|^==[0-9]+== [A-Z]' "$log" | head -n 20 || true
    fail "$suite" "$log"
  fi
done
echo "=== valgrind: the scenarios"
for scenario in tests/scenarios/*.mws; do
  log="$build/valgrind-$(basename "$scenario").log"
  "${memcheck[@]}" "$build/sim/mendwell-sim" --script "$scenario" >"$log" 2>&1 ||
    fail "$scenario" "$log"
done
if ((${#failed[@]})); then
  echo "valgrind: ${#failed[@]} failed: ${failed[*]}"
  exit 1
fi
echo "valgrind: every test program and scenario passed"
