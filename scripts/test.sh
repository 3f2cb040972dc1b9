#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Paths relative to the checkout, so every clone shares the cache.
export CCACHE_BASEDIR="$PWD"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON >/dev/null
cmake --build build/test
cd build/test
ctest --output-on-failure -j "$(nproc)"

# The hook threads and the simulated desktop once more under ThreadSanitizer:
# any report fails the run.
cd ../..
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_TSAN=ON -DVELMORA_BENCH=OFF >/dev/null
cmake --build build/tsan --target engine_hooks_tests engine_tests engine_end_to_end_tests \
  desktop_win32_test win32_tests hotkey_tests
cd build/tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --output-on-failure -j "$(nproc)" -R '^(engine_hooks_tests|engine_tests|engine_end_to_end_tests|desktop_win32_test|win32_tests|hotkey_tests)$'
