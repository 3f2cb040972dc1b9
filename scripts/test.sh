#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test. VELMORA_JOBS sets the number of parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

stage "packages" bash scripts/deps.sh
configure build/test -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
stage "build (sanitizers)" cmake --build build/test -j "$JOBS"
stage "tests (sanitizers)" run_tests build/test
# The foundation once more with clang: its build constants must not depend on
# one compiler's order of static initialisation.
CC=clang CXX=clang++ configure build/clang -DCMAKE_BUILD_TYPE=Debug -DVELMORA_BENCH=OFF
stage "build (clang, foundation)" cmake --build build/clang -j "$JOBS" --target foundation_tests
stage "tests (clang, foundation)" run_tests build/clang -R '^foundation_tests$'
# The workbook reader and the term-list file under libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) for a bounded time over its seed corpus; a crash
# leaves its input in build/fuzz/crashes/ and fails the run.
fuzz_xlsx() {
  local dir=build/fuzz
  "$dir/bin/excel_seed_corpus" "$dir/corpus/xlsx-seeds" >/dev/null
  mkdir -p "$dir/corpus/xlsx" "$dir/crashes"
  "$dir/bin/xlsx_fuzz" -max_total_time=20 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$dir/crashes/" "$dir/corpus/xlsx" "$dir/corpus/xlsx-seeds" 2>&1 | tail -n 2
  return "${PIPESTATUS[0]}"
}
CC=clang CXX=clang++ configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON \
  -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF
fuzz_store() {
  local dir=build/fuzz
  mkdir -p "$dir/corpus/store" "$dir/crashes"
  "$dir/bin/store_fuzz" -max_total_time=20 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$dir/crashes/" "$dir/corpus/store" tests/excel/fuzz/store-seeds 2>&1 | tail -n 2
  return "${PIPESTATUS[0]}"
}
stage "build (fuzz targets)" cmake --build build/fuzz -j "$JOBS" --target xlsx_fuzz store_fuzz \
  excel_seed_corpus
stage "fuzz (xlsx, 20 s)" fuzz_xlsx
stage "fuzz (term lists, 20 s)" fuzz_store
stage_summary
