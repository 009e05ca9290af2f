#!/usr/bin/env bash
# Replays every fuzz target's regression inputs, then fuzzes each for a bounded time; any finding
# fails the run and is kept in <build>/findings/.
#   fuzz/run.sh [build dir (build/fuzz)] [seconds per target (20)] [target...]
# The targets, their dictionaries and where each starts are what fuzz/CMakeLists.txt lists: the
# build writes that list to <build>/fuzz/targets.txt, so a target added there is run here too, and
# one taken out is not, even if its old program is still in the build. The JSON targets also start
# from the corpus in ../shared/corpus, or in $MENDWELL_CORPUS.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/fuzz}
seconds=${2:-20}
shift $(($# > 2 ? 2 : $#))
corpus_json=${MENDWELL_CORPUS:-../shared/corpus}

list=$build/fuzz/targets.txt
[[ -f $list ]] || { echo "fuzz: $list is missing: cmake --preset fuzz"; exit 2; }
# One line a target, split by tabs: name, program, dictionary, regressions, "json" or "-", seeds...
declare -A entries
listed=()
while IFS= read -r line; do
  [[ -n $line ]] || continue
  name=${line%%$'\t'*}
  entries[$name]=$line
  listed+=("$name")
done <"$list"
((${#listed[@]})) || { echo "fuzz: $list lists no target"; exit 2; }
targets=("$@")
((${#targets[@]})) || targets=("${listed[@]}")
for target in "${targets[@]}"; do
  [[ -v entries[$target] ]] || { echo "fuzz: no target $target (there are: ${listed[*]})"; exit 2; }
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

if [[ ! -d $corpus_json ]]; then
  echo "fuzz: no JSON corpus at $corpus_json; the JSON targets start from their own seeds only"
fi

status=0
for target in "${targets[@]}"; do
  IFS=$'\t' read -r -a fields <<<"${entries[$target]}"
  fuzzer=${fields[1]} dict=${fields[2]} regressions=${fields[3]} corpus=${fields[4]}
  seeds=("${fields[@]:5}")
  [[ -x $fuzzer ]] || { echo "fuzz: $fuzzer is missing: cmake --build --preset fuzz"; exit 2; }
  if [[ $corpus == json && -d $corpus_json ]]; then
    seeds+=("$corpus_json")
  fi
  findings=$build/findings/$target
  work=$build/corpus/$target
  mkdir -p "$findings" "$work"

  if [[ -d $regressions ]]; then
    echo "=== fuzz $target: the inputs that once broke it"
    if ! "$fuzzer" -runs=0 -timeout=30 -artifact_prefix="$findings/replay-" "$regressions" >"$findings/replay.log" 2>&1; then
      echo "fuzz $target: a regression input fails again; see $findings/replay.log"
      tail -n 30 "$findings/replay.log"
      status=1
    fi
  fi

  echo "=== fuzz $target: ${seconds}s"
  # The first folder takes what the run finds new; the repo's seeds stay as they are.
  if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -dict="$dict" -artifact_prefix="$findings/" -print_final_stats=1 \
    "$work" "${seeds[@]}" >"$findings/fuzz.log" 2>&1; then
    echo "fuzz $target: a finding; the input is in $findings/, the log in $findings/fuzz.log"
    tail -n 40 "$findings/fuzz.log"
    status=1
  else
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$findings/fuzz.log" |
      tr '\n' ' '
    echo
  fi
done
exit "$status"
