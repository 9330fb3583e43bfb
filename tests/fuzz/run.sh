#!/usr/bin/env bash
# Runs each fuzz target of a DORVATAK_FUZZ build for a fixed time and prints one line per
# target: executions, executions per second, and edges covered out of the edges the target's
# binary has. Fails (exit 1) as soon as a target finds a crash, a leak, undefined behaviour,
# a broken property or a hang; the input that shows it is kept under <build>/fuzz-artifacts.
#
# Usage: tests/fuzz/run.sh <fuzz build dir> <seconds per target> [target...]
#
# The seed corpora in tests/fuzz/corpus are only read. What a run learns is kept in
# <build>/fuzz-corpus, so that repeated local runs start from where the last one stopped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=$2
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_invocation fuzz_page_lookup fuzz_hand_over fuzz_window_state fuzz_url fuzz_url_pattern
           fuzz_pattern_matcher fuzz_base64)
fi

bin="$build/tests/fuzz"
mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts" "$build/fuzz-logs"
printf '%-18s %12s %10s %16s %8s\n' target executions exec/s "edges covered" features
status=0
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  work="$build/fuzz-corpus/$target"
  log="$build/fuzz-logs/$target.log"
  mkdir -p "$work"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 -use_value_profile=1
           -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$target-")
  [ -f "$here/dict/$name.dict" ] && options+=(-dict="$here/dict/$name.dict")
  seeds=()
  [ -d "$here/corpus/$target" ] && seeds+=("$here/corpus/$target")
  # Leaks are checked at the end of the run, over everything the inputs did.
  if ! ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=print_stacktrace=1 \
       "$bin/$target" "${options[@]}" "$work" "${seeds[@]}" >"$log" 2>&1; then
    status=1
  fi
  edges=$(sed -n 's/.*Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -n1)
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n1 || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cov=$(sed -n 's/.* cov: \([0-9]*\) .*/\1/p' <<<"$done_line")
  ft=$(sed -n 's/.* ft: \([0-9]*\) .*/\1/p' <<<"$done_line")
  if [ -n "$cov" ] && [ -n "$edges" ]; then
    covered="$cov/$edges ($((100 * cov / edges))%)"
  else
    covered="-"
  fi
  printf '%-18s %12s %10s %16s %8s\n' "$target" "${runs:--}" "${speed:--}" "$covered" "${ft:--}"
  if [ $status -ne 0 ]; then
    echo "$target failed; its log: $log" >&2
    grep -E 'ERROR|property broken|runtime error|SUMMARY|Test unit written' "$log" | head -n 20 >&2 || true
    exit 1
  fi
done
