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
stage_summary
