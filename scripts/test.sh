#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test, then the hook and desktop tests under ThreadSanitizer and the
# foundation tests built with clang. VELMORA_JOBS sets the number of parallel
# jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

stage "packages" bash scripts/deps.sh
configure build/test -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
stage "build (sanitizers)" cmake --build build/test -j "$JOBS"
stage "tests (sanitizers)" run_tests build/test

# The hook threads and the simulated desktop once more under ThreadSanitizer:
# any report fails the run.
tsan_tests=(engine_hooks_tests engine_tests engine_end_to_end_tests desktop_win32_test win32_tests
  hotkey_tests)
configure build/tsan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_TSAN=ON -DVELMORA_BENCH=OFF
stage "build (thread sanitizer)" cmake --build build/tsan -j "$JOBS" --target "${tsan_tests[@]}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
stage "tests (thread sanitizer)" run_tests build/tsan -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$"

# The foundation once more with clang: its build constants must not depend on
# one compiler's order of static initialisation.
CC=clang CXX=clang++ configure build/clang -DCMAKE_BUILD_TYPE=Debug -DVELMORA_BENCH=OFF
stage "build (clang, foundation)" cmake --build build/clang -j "$JOBS" --target foundation_tests
stage "tests (clang, foundation)" run_tests build/clang -R '^foundation_tests$'
# Fuzz targets with libFuzzer: each replays its seed corpus and then fuzzes
# for a bounded time (VELMORA_FUZZ_SECONDS, default 30) on a scratch copy.
CC=clang CXX=clang++ configure build/fuzz -DCMAKE_BUILD_TYPE=Debug -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF
fuzz_targets=(http_reply knowledge_text)
stage "build (fuzz)" cmake --build build/fuzz -j "$JOBS" --target "${fuzz_targets[@]/%/_fuzz}"
fuzz_all() {
  local name
  for name in "${fuzz_targets[@]}"; do
    rm -rf "build/fuzz/corpus-$name" && cp -r "fuzz/corpus/$name" "build/fuzz/corpus-$name"
    "build/fuzz/bin/${name}_fuzz" -max_total_time="${VELMORA_FUZZ_SECONDS:-30}" -timeout=10 \
      -rss_limit_mb=2048 "build/fuzz/corpus-$name" "fuzz/corpus/$name" 2>&1 | tail -n 3
  done
}
stage "fuzz" fuzz_all
stage_summary
