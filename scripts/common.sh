# Shared by the set-up scripts: job count, compiler cache and timed stages.
JOBS="${VELMORA_JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Paths relative to the checkout, so every clone shares the cache.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

VELMORA_STAGES=()
VELMORA_PASSED=0
VELMORA_FAILED=0

# stage NAME COMMAND...: runs the command and records how long it took.
stage() {
  local name="$1"
  shift
  local start=$SECONDS
  echo "== $name"
  "$@"
  VELMORA_STAGES+=("$(printf '%-28s %5d s' "$name" $((SECONDS - start)))")
}

# configure DIR OPTIONS...: configures a build folder (quietly; nothing is
# rebuilt when the options are unchanged).
configure() {
  local dir="$1"
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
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

stage_summary() {
  echo "== time of each stage"
  printf '%s\n' "${VELMORA_STAGES[@]}"
  echo "tests: $VELMORA_PASSED passed, $VELMORA_FAILED failed"
}
