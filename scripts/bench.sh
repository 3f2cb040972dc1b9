#!/usr/bin/env bash
# Builds the benchmarks in a Release tree (build/bench) and runs every one of
# them, then prints one table: each goal with its figure, the goal and the
# ratio. The programs and goals are listed in bench/goals.py; each program's
# JSON and log land in build/bench/results/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

# The test set: Google Benchmark, the test support the benches link, and the
# workbook modules the Excel comparison times.
bash scripts/deps.sh test
for tool in curl /usr/bin/time /usr/bin/python3; do
  command -v "$tool" >/dev/null || {
    echo "bench.sh needs $tool (the benches time it or run under it)" >&2
    exit 1
  }
done

dir=build/bench
results="$dir/results"
start=$SECONDS
echo "== building the benchmarks in $dir"
configure "$dir" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=ON -DVELMORA_BENCH=ON
cmake --build "$dir" -j "$JOBS" --target velmora_benches
echo "   built in $((SECONDS - start)) s"

rm -rf "$results"
mkdir -p "$results"
export QT_QPA_PLATFORM=offscreen
while IFS=$'\t' read -r -a run; do
  name="${run[0]}"
  start=$SECONDS
  echo "== $name"
  status=0
  "${run[@]:1}" </dev/null >"$results/$name.log" 2>&1 || status=$?
  echo "   $((SECONDS - start)) s$([ "$status" -eq 0 ] || echo ", FAILED (exit $status): see $results/$name.log")"
done < <(python3 bench/goals.py plan "$dir" "$results")

python3 bench/goals.py table "$dir" "$results" | tee "$results/goals.txt"
