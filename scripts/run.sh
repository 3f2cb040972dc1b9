#!/usr/bin/env bash
# Builds the program (release settings) and starts it. VELMORA_JOBS sets the
# number of parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

bash scripts/deps.sh
configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF
cmake --build build/release -j "$JOBS" --target velmora velmora_assets velmora_data
exec build/release/bin/velmora "$@"
