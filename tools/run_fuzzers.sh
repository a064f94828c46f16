#!/usr/bin/env bash
# Runs every fuzz target of a libFuzzer build (`make fuzz`), JOBS at a time, each for SECONDS
# from its builder-made seeds and its regression inputs (fuzz/regressions/<target>/). Each
# target's output goes to BUILD/logs/<target>.log and an input that shows a fault to
# BUILD/findings/<target>/. Prints the executions of every target; fails when any target
# found a fault.
#
#   tools/run_fuzzers.sh build/fuzz 120 8
set -euo pipefail

build=$1
seconds=$2
jobs=$3
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build/logs" "$build/findings"

run_one() {
  local target=$1
  local program
  program=$(find "$build/fuzz" -type f -name "$target" -perm -u+x | head -1)
  local corpus=$build/corpus/$target
  mkdir -p "$corpus" "$build/findings/$target"
  "${program}_seeds" --write-seeds "$corpus" > /dev/null
  if [ -d "$root/fuzz/regressions/$target" ]; then cp "$root/fuzz/regressions/$target"/* "$corpus"/; fi
  local log=$build/logs/$target.log
  local status=clean
  "$program" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/findings/$target/" \
    "$corpus" > "$log" 2>&1 || status=FAULT
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "$target: $status, ${runs:-?} executions in ${seconds} s"
  [ "$status" = clean ]
}
export -f run_one
export build seconds root

status=0
xargs -P "$jobs" -I{} bash -c 'run_one {}' < "$build/fuzz_targets.txt" > "$build/fuzz_summary.txt" || status=1
sort "$build/fuzz_summary.txt"
if [ "$status" -ne 0 ]; then
  echo "fuzz: a target found a fault (inputs in $build/findings/, output in $build/logs/)"
  exit 1
fi
