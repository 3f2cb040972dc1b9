# Shared by the set-up scripts: job count, compiler cache and timed stages.
JOBS="${VELMORA_JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Paths relative to the checkout, so every clone shares the cache.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

VELMORA_STAGES=()
VELMORA_PASSED=0
VELMORA_FAILED=0

# stage NAME COMMAND...: runs the command and records how long it took. When
# it fails, the stage table and the test counts so far are printed and the
# script ends with the command's exit code.
stage() {
  local name="$1"
  shift
  local start=$SECONDS status=0
  echo "== $name"
  "$@" || status=$?
  VELMORA_STAGES+=("$(printf '%-32s %5d s%s' "$name" $((SECONDS - start)) \
    "$([ "$status" -eq 0 ] || echo "  FAILED ($status)")")")
  if [ "$status" -ne 0 ]; then
    stage_summary
    exit "$status"
  fi
}

# configure DIR OPTIONS...: configures a build folder (quietly, its output in
# DIR/configure.log and shown when it fails; nothing is rebuilt when the
# options are unchanged).
configure() {
  local dir="$1"
  shift
  mkdir -p "$dir"
  cmake -S . -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1 || {
    cat "$dir/configure.log" >&2
    return 1
  }
}

# run_tests DIR [CTEST OPTIONS...]: runs a build folder's tests and adds their
# counts to the closing line.
run_tests() {
  local dir="$1"
  shift
  local log="$dir/ctest-output.log"
  local status=0
  ctest --test-dir "$dir" --output-on-failure -j "$JOBS" "$@" 2>&1 | tee "$log" || status=$?
  local line total failed
  line=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -n "$line" ]; then
    failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    VELMORA_PASSED=$((VELMORA_PASSED + total - failed))
    VELMORA_FAILED=$((VELMORA_FAILED + failed))
  fi
  return "$status"
}

# disk_note GB: one line when the checkout's disk has less than GB free, so a
# later "No space left on device" has its cause on screen from the start.
disk_note() {
  local need="$1" free
  free=$(df -Pk . | awk 'NR == 2 { print int($4 / 1048576) }')
  if [ "$free" -lt "$need" ]; then
    echo "note: ${free} GB free on this disk; a first run here needs about ${need} GB" >&2
  fi
  return 0
}

stage_summary() {
  echo "== time of each stage"
  printf '%s\n' "${VELMORA_STAGES[@]}"
  echo "tests: $VELMORA_PASSED passed, $VELMORA_FAILED failed"
}

# build DIR CONFIGURE-OPTIONS... [-- TARGETS...]: configures and builds.
build() {
  local dir="$1" options=() targets=()
  shift
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    options+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  targets=("$@")
  configure "$dir" "${options[@]}" || return
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" -j "$JOBS" --target "${targets[@]}"
  else
    cmake --build "$dir" -j "$JOBS"
  fi
}
