#!/usr/bin/env bash
# Builds the program (release settings) and starts it as the resident program.
# With a display it runs in the foreground. Without one (a server, CI) it
# starts a virtual display (Xvfb), runs the program there in the background
# and tells how to stop both. VELMORA_JOBS sets the number of parallel jobs
# (default: all cores); arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

bash scripts/deps.sh
configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF
cmake --build build/release -j "$JOBS" --target velmora velmora_app velmora_assets velmora_data velmora_bundle_list
program="$PWD/build/release/bin/velmora"

if [ -n "${DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

# No display: the first free display number from 99 on.
number=99
while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do
  number=$((number + 1))
done
Xvfb ":${number}" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${number}" ] && break
  sleep 0.1
done
if ! kill -0 "$xvfb_pid" 2>/dev/null; then
  echo "The virtual display (Xvfb :${number}) did not start." >&2
  exit 1
fi
echo "No display found: started a virtual display (Xvfb :${number}, process ${xvfb_pid})."

# A development run: the program writes its start-up report and picture.
log="$PWD/build/release/velmora-run.log"
report="$PWD/build/development-check"
rm -f "$report/startup.json" "$report/developer-startup.png"
DISPLAY=":${number}" VELMORA_DEV=1 nohup "$program" --startup-report "$@" >"$log" 2>&1 </dev/null &
program_pid=$!
sleep 3
if ! kill -0 "$program_pid" 2>/dev/null; then
  status=0
  wait "$program_pid" || status=$?
  kill "$xvfb_pid" 2>/dev/null || true
  echo "Velmora ended at once (exit code ${status}); its messages:" >&2
  cat "$log" >&2
  exit "$status"
fi
echo "Velmora runs as process ${program_pid} on display :${number}; its messages go to ${log}."
if [ -e "$report/developer-startup.png" ]; then
  echo "Start-up report: $report/startup.json; its picture: $report/developer-startup.png"
else
  echo "No start-up report in $report (this build's desktop writes none)."
fi
echo "To stop it and the virtual display:  kill ${program_pid} ${xvfb_pid}"
