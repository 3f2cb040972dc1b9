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
stage_summary
