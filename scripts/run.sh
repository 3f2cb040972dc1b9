#!/usr/bin/env bash
# Builds the program (release settings) and starts it as the resident program.
# With a display it runs in the foreground. Without one (a server, CI) it
# starts a virtual display (Xvfb) that only the holder of its authority cookie
# can use, runs the program there in the background and tells how to stop
# both. VELMORA_JOBS sets the number of parallel jobs (default: all cores);
# arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

bash scripts/deps.sh program
build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF \
  -- velmora velmora_app velmora_assets velmora_data velmora_bundle_list
program="$PWD/build/release/bin/velmora"

if [ -n "${DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

# One background run at a time: a second call leaves the running one and its
# files alone and tells how to stop it.
state="$PWD/build/release/run/state"
if [ -f "$state" ]; then
  read -r running_pid running_xvfb running_display running_auth <"$state" || true
  if [ -n "${running_pid:-}" ] && kill -0 "$running_pid" 2>/dev/null &&
    [ "$(readlink "/proc/$running_pid/exe" 2>/dev/null)" = "$program" ]; then
    echo "Velmora already runs as process ${running_pid} on display ${running_display}."
    echo "To stop it and its virtual display:  kill ${running_pid} ${running_xvfb}"
    echo "To look at its display:  DISPLAY=${running_display} XAUTHORITY=${running_auth} ..."
    exit 0
  fi
fi

# A private folder for the display's authority file, then Xvfb on the first
# free display it finds itself; the cookie is read once at its start.
run_dir="$PWD/build/release/run"
mkdir -p "$run_dir"
auth_dir=$(mktemp -d "$run_dir/display.XXXXXX")
chmod 700 "$auth_dir"
auth="$auth_dir/Xauthority"
: >"$auth"
chmod 600 "$auth"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
xauth -q -f "$auth" add :0 . "$cookie"
display_file="$auth_dir/display"
xvfb_log="$auth_dir/xvfb.log"
Xvfb -displayfd 3 -auth "$auth" -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" \
  >"$xvfb_log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
  [ -s "$display_file" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$display_file" ]; then
  kill "$xvfb_pid" 2>/dev/null || true
  echo "The virtual display (Xvfb) did not start; its messages:" >&2
  cat "$xvfb_log" >&2
  exit 1
fi
display=":$(head -n 1 "$display_file")"
xauth -q -f "$auth" add "$display" . "$cookie"
echo "No display found: started a virtual display (Xvfb ${display}, process ${xvfb_pid})."

# A development run: the program writes its start-up report and picture. Each
# run has a log of its own; an earlier report is replaced only by the program.
log="$run_dir/velmora-$(date +%Y%m%d-%H%M%S)-$$.log"
report="$PWD/build/development-check"
marker="$auth_dir/started"
touch "$marker"
DISPLAY="$display" XAUTHORITY="$auth" VELMORA_DEV=1 nohup "$program" --startup-report "$@" \
  >"$log" 2>&1 </dev/null &
program_pid=$!
echo "$program_pid $xvfb_pid $display $auth" >"$state"
sleep 3
if ! kill -0 "$program_pid" 2>/dev/null; then
  status=0
  wait "$program_pid" || status=$?
  kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$state"
  echo "Velmora ended at once (exit code ${status}); its messages:" >&2
  cat "$log" >&2
  exit "$status"
fi
echo "Velmora runs as process ${program_pid} on display ${display}; its messages go to ${log}."
if [ "$report/developer-startup.png" -nt "$marker" ]; then
  echo "Start-up report: $report/startup.json; its picture: $report/developer-startup.png"
else
  echo "The start-up report will be in $report once the window is up."
fi
echo "To look at its display:  DISPLAY=${display} XAUTHORITY=${auth} ..."
echo "To stop it and the virtual display:  kill ${program_pid} ${xvfb_pid}"
