#!/usr/bin/env bash
# Line coverage of the parsers that the fuzz targets exercise, measured by replaying corpora
# in a build with clang's source-based coverage. libFuzzer's own "cov" count includes the
# sanitizers' error branches, which are never taken; this gives the share of each parser's
# own lines that some input reached.
#
# Usage: tests/fuzz/coverage.sh <coverage build dir> <corpus dir>...
#   A corpus dir holds one subdirectory per target (tests/fuzz/corpus, or the fuzz-corpus
#   directory that tests/fuzz/run.sh leaves in a fuzz build).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$1
shift
corpora=("$@")

flags="-fprofile-instr-generate -fcoverage-mapping"
# The build-time tools are built with the same flags; their profiles are not wanted.
export LLVM_PROFILE_FILE=/dev/null
CC=clang-14 CXX=clang++-14 cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVATAK_FUZZ=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target dorvatak_fuzzers >/dev/null

# The parser files each target is about.
declare -A files=(
  [fuzz_invocation]="src/core/page_calls/ src/core/policy/gate.cpp src/core/policy/admission.cpp"
  [fuzz_page_lookup]="src/core/pages/page_set.cpp"
  [fuzz_hand_over]="src/core/single_instance/hand_over_message.cpp"
  [fuzz_window_state]="src/core/window_state/window_record.cpp"
  [fuzz_url]="src/core/url/url.cpp src/core/url/host.cpp src/core/url/percent_encode.cpp src/core/policy/page_origin.cpp"
  [fuzz_url_pattern]="src/core/url/url_pattern.cpp src/core/url/pattern_string.cpp src/core/url/pattern_tokenizer.cpp src/core/url/pattern_matcher.cpp"
  [fuzz_pattern_matcher]="src/core/url/pattern_matcher.cpp src/core/url/pattern_string.cpp src/core/url/pattern_tokenizer.cpp"
  [fuzz_base64]="src/core/music/base64.cpp"
)

printf '%-18s %9s %8s %9s %s\n' target inputs lines branches "files"
for target in fuzz_invocation fuzz_page_lookup fuzz_hand_over fuzz_window_state fuzz_url fuzz_url_pattern \
              fuzz_pattern_matcher fuzz_base64; do
  inputs=()
  for corpus in "${corpora[@]}"; do
    [ -d "$corpus/$target" ] && inputs+=("$corpus/$target")
  done
  [ ${#inputs[@]} -gt 0 ] || continue
  count=$(find "${inputs[@]}" -type f | wc -l)
  profile="$build/coverage/$target"
  mkdir -p "$profile"
  rm -f "$profile"/*.profraw
  LLVM_PROFILE_FILE="$profile/%p.profraw" ASAN_OPTIONS=detect_leaks=0 \
    "$build/tests/fuzz/$target" -runs=0 "${inputs[@]}" >/dev/null 2>&1
  llvm-profdata-14 merge -sparse "$profile"/*.profraw -o "$profile/merged.profdata"
  sources=()
  for f in ${files[$target]}; do sources+=("$source_dir/$f"); done
  read -r lines branches < <(llvm-cov-14 report "$build/tests/fuzz/$target" -instr-profile="$profile/merged.profdata" \
                               "${sources[@]}" | awk '/^TOTAL/ { print $(NF-3), $NF }')
  printf '%-18s %9s %8s %9s %s\n' "$target" "$count" "$lines" "$branches" "${files[$target]}"
done
