#!/usr/bin/env bash
# Replays every fuzz target's regression inputs, then fuzzes them side by side, each for the same
# bounded time; any finding fails the run and is kept in <build>/findings/.
#   fuzz/run.sh [build dir (build/fuzz)] [seconds per target (20)] [target...]
#   MENDWELL_FUZZ_JOBS=<n> runs n targets at a time (as many as there are cores).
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

jobs=${MENDWELL_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 1)}
if [[ ! $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz: MENDWELL_FUZZ_JOBS must be a whole number of at least 1, not \"$jobs\""
  exit 2
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

if [[ ! -d $corpus_json ]]; then
  echo "fuzz: no JSON corpus at $corpus_json; the JSON targets start from their own seeds only"
fi

# A target's line in the list: name, program, dictionary, regressions, "json" or "-", seeds...
read_entry() {
  IFS=$'\t' read -r -a fields <<<"${entries[$1]}"
}
for target in "${targets[@]}"; do
  read_entry "$target"
  if [[ ! -x ${fields[1]} ]]; then
    echo "fuzz: ${fields[1]} is missing: cmake --build --preset fuzz"
    exit 2
  fi
  mkdir -p "$build/findings/$target" "$build/corpus/$target"
done

status=0
for target in "${targets[@]}"; do
  read_entry "$target"
  findings=$build/findings/$target regressions=${fields[3]}
  if [[ -d $regressions ]]; then
    echo "=== fuzz $target: the inputs that once broke it"
    if ! "${fields[1]}" -runs=0 -timeout=30 -artifact_prefix="$findings/replay-" "$regressions" \
      >"$findings/replay.log" 2>&1; then
      echo "fuzz $target: a regression input fails again; see $findings/replay.log"
      tail -n 30 "$findings/replay.log"
      status=1
    fi
  fi
done

# Each target fuzzes into its own log, and its result is said when it ends, so that the lines of
# two never mix.
fuzz() {
  local target=$1 findings=$build/findings/$1
  read_entry "$target"
  local seeds=("${fields[@]:5}")
  if [[ ${fields[4]} == json && -d $corpus_json ]]; then
    seeds+=("$corpus_json")
  fi
  # The first folder takes what the run finds new; the repo's seeds stay as they are.
  exec "${fields[1]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -dict="${fields[2]}" -artifact_prefix="$findings/" -print_final_stats=1 \
    "$build/corpus/$target" "${seeds[@]}" >"$findings/fuzz.log" 2>&1
}
declare -A running=()
# Waits for one of the running targets to end, and says how it went.
reap() {
  local pid code target findings
  wait -n -p pid "${!running[@]}" && code=0 || code=$?
  target=${running[$pid]} findings=$build/findings/${running[$pid]}
  unset "running[$pid]"
  if ((code != 0)); then
    echo "fuzz $target: a finding; the input is in $findings/, the log in $findings/fuzz.log"
    tail -n 40 "$findings/fuzz.log"
    status=1
  else
    echo "fuzz $target: $(grep -E "^stat::number_of_executed_units|^stat::new_units_added" \
      "$findings/fuzz.log" | tr -s '\n ' '  ')"
  fi
}
echo "=== fuzz: ${#targets[@]} targets for ${seconds}s each, $jobs at a time"
for target in "${targets[@]}"; do
  while ((${#running[@]} >= jobs)); do
    reap
  done
  fuzz "$target" &
  running[$!]=$target
done
while ((${#running[@]})); do
  reap
done
exit "$status"
