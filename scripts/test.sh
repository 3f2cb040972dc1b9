#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test, then the hook and desktop tests under ThreadSanitizer, the fuzz
# targets and the foundation tests built with clang, then the Windows
# cross-build of the platform layer with its tests under Wine, and the whole
# Windows program with its installer, checked under Wine. VELMORA_JOBS sets
# the number of parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

stage "packages" bash scripts/deps.sh test
disk_note 12
stage "build (sanitizers)" build build/test -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_COMPACT_DEBUG=ON
# The classic Tk window's tests run in a stage of their own, each on its own
# virtual display (ctest starts them through xvfb-run -a).
classic_tests=(classic_tk_tests classic_widgets_tests classic_window_tests classic_modes_tests
  classic_navigation_tests classic_pictures_tests classic_parts_tests classic_inline_view_tests
  classic_phrase_editor_tests classic_pharmacy_reference_tests classic_pages_tests)
classic_pattern="^($(IFS='|'; echo "${classic_tests[*]}"))\$"
stage "tests (sanitizers)" run_tests build/test -E "$classic_pattern"
stage "tests (classic window, Xvfb)" run_tests build/test -R "$classic_pattern"
# The engine's Tk view and the classic pages once more, repeated and
# shuffled: Tk timers, the pages' worker threads and the simulated desktop's
# input thread meet there.
GTEST_REPEAT=3 GTEST_SHUFFLE=1 stage "tests (classic pages, repeated)" run_tests build/test \
  -R '^classic_(inline_view|phrase_editor|pharmacy_reference|pages)_tests$'

# The hook threads and the simulated desktop once more under ThreadSanitizer:
# any report fails the run.
tsan_tests=(engine_hooks_tests engine_tests engine_end_to_end_tests desktop_win32_test win32_tests
  hotkey_tests showcase_photos_tests showcase_qt_tests page_news_test showcase_parts_test page_showcase_test)
stage "build (thread sanitizer)" build build/tsan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_TSAN=ON -DVELMORA_COMPACT_DEBUG=ON \
  -DVELMORA_BENCH=OFF -- "${tsan_tests[@]}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
stage "tests (thread sanitizer)" run_tests build/tsan -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$"

# The parsers of outside input under libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer). The targets share one time budget
# (VELMORA_FUZZ_SECONDS, default 360 in all), split evenly, each fuzzing over
# its seed corpus; a crash leaves its input in build/fuzz/crashes/ and fails
# the run once every target has had its turn. The same clang tree builds the
# foundation tests: its build constants must not depend on one compiler's
# order of static initialisation.
fuzz_targets=(http_reply knowledge_text xlsx xls store update_manifest xlsx_xml excel_preview
  personal_files priority_csv runtime_receipt command_line knowledge_client knowledge_curl knowledge_proxy update_https
  bundle_list showcase_catalog showcase_manifest showcase_gzip
  news_plain news_reply news_preferences)
CC=clang CXX=clang++ stage "build (clang: fuzz, foundation)" build build/fuzz \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF -DVELMORA_COMPACT_DEBUG=ON \
  -- "${fuzz_targets[@]/%/_fuzz}" excel_seed_corpus foundation_tests
stage "tests (clang, foundation)" run_tests build/fuzz -R '^foundation_tests$'
# fuzz_one NAME SECONDS SEEDS...: fuzzes build/fuzz/bin/NAME_fuzz on a scratch corpus.
fuzz_one() {
  local name="$1" seconds="$2" dir=build/fuzz
  shift 2
  echo "-- $name (${seconds} s)"
  mkdir -p "$dir/corpus/$name" "$dir/crashes"
  "$dir/bin/${name}_fuzz" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=65536 -artifact_prefix="$dir/crashes/" "$dir/corpus/$name" "$@" \
    2>&1 | grep -E 'DONE|^Done|==ERROR|SUMMARY|deadly signal|Test unit written'
  return "${PIPESTATUS[0]}"
}
fuzz_all() {
  local seconds status=0 name seeds
  seconds=$(((${VELMORA_FUZZ_SECONDS:-360} + ${#fuzz_targets[@]} - 1) / ${#fuzz_targets[@]}))
  build/fuzz/bin/excel_seed_corpus build/fuzz/corpus/xlsx-seeds build/fuzz/corpus/xls-seeds \
    >/dev/null
  for name in "${fuzz_targets[@]}"; do
    case "$name" in
      xlsx | xls) seeds="build/fuzz/corpus/$name-seeds" ;;
      store) seeds=tests/excel/fuzz/store-seeds ;;
      *) seeds="fuzz/corpus/$name" ;;
    esac
    fuzz_one "$name" "$seconds" "$seeds" || status=1
  done
  return "$status"
}
stage "fuzz" fuzz_all

# The Windows cross-build of the platform layer only (mingw-w64), its tests
# run under Wine in a fresh prefix inside the build folder, on a virtual
# display of their own; the Wine server is stopped afterwards.
# The tool chain is given only when the folder is new: CMake reads it once and
# warns about it on every later configure.
windows_options=(-DCMAKE_BUILD_TYPE=Release)
[ -f build/windows/CMakeCache.txt ] ||
  windows_options+=(-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64.cmake)
stage "build (windows)" build build/windows "${windows_options[@]}"
# on_wine_display PREFIX COMMAND...: runs COMMAND with a virtual display of its
# own and the Wine prefix PREFIX; the Wine server is stopped afterwards.
on_wine_display() {
  local prefix="$1" display_file status=0 xvfb
  shift
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  xvfb=$!
  # Xvfb writes its display number once it is ready; give up after 30 s.
  for _ in $(seq 300); do [ -s "$display_file" ] && break; sleep 0.1; done
  if [ ! -s "$display_file" ]; then
    echo "Xvfb did not start" >&2
    kill "$xvfb" 2>/dev/null || true
    return 1
  fi
  DISPLAY=":$(head -n 1 "$display_file")" WINEPREFIX="$prefix" WINEDEBUG=-all "$@" || status=$?
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -f "$display_file"
  return "$status"
}
windows_tests() {
  on_wine_display "$PWD/build/windows/wineprefix" run_tests build/windows
}
stage "tests (windows, wine)" windows_tests

# The Windows program: its libraries (scripts/windows-deps.sh, cached under
# ~/.cache/velmora-windows), the program folder and a later release of it
# (scripts/windows-build.sh), its Excel check under Wine, whose report must
# be the Linux program's, byte for byte, and the update to the later release. Building the libraries without their cache takes long (Qt is
# most of it): when the stage would not fit in the time CI has left, it says
# so in one line and CI goes on.

# windows_excel_check FOLDER: the Excel check of the program in FOLDER.
windows_excel_check() {
  local program="$1" out=build/windows-program/excel-check book name linux windows status=0
  rm -rf "$out" && mkdir -p "$out"
  for book in build/windows-program/dist/assets/*.xlsx; do
    name=$(basename "$book" .xlsx)
    cp "$book" "$out/$name.xlsx"
    linux=0 windows=0
    build/test/bin/velmora --excel-check "$out/$name.xlsx" "$out/$name.linux.json" || linux=$?
    # Relative paths: the folder is the program's working folder under Wine.
    (cd "$out" && wine "$program/Velmora.exe" --excel-check "$name.xlsx" "$name.windows.json") ||
      windows=$?
    if [ "$linux" -ne "$windows" ] || ! cmp -s "$out/$name.linux.json" "$out/$name.windows.json"; then
      echo "Excel check of $name.xlsx differs: Linux exit $linux, Windows exit $windows" >&2
      diff "$out/$name.linux.json" "$out/$name.windows.json" >&2 || true
      status=1
    else
      echo "Excel check of $name.xlsx: the same report on Linux and under Wine (exit $linux)"
    fi
  done
  return "$status"
}
# The installer run silently as the update installer runs it, into a fresh
# Wine prefix; the uninstall key names the folder; the installed program's
# Excel check.
# installed_value NAME: a value of the installed program's uninstall key.
installed_value() {
  wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\{5E0C91B2-3F47-4A8D-B6E1-0D29C7A4F813}_is1' \
    /v "$1" 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p'
}
windows_install_check() {
  local installer location
  installer=$(ls build/windows-program/Velmora-*-setup.exe) || return
  wine "$installer" /SILENT /SUPPRESSMSGBOXES /NORESTART /SP- '/DIR=C:\Velmora' || return
  location=$(installed_value InstallLocation)
  if [ "$location" != 'C:\Velmora\' ] || [ ! -f "$WINEPREFIX/drive_c/Velmora/Velmora.exe" ]; then
    echo "the silent install did not install into C:\Velmora (InstallLocation: '$location')" >&2
    return 1
  fi
  echo "installed silently into $location"
  windows_excel_check "$WINEPREFIX/drive_c/Velmora" || return
  windows_update_check || return
  # Completion in another program's edit control needs UI Automation's
  # CUIAutomation class, which Debian 12's Wine does not register.
  if ! wine reg query 'HKCR\CLSID\{ff48dba4-60ef-4201-aa87-54103eef594e}' >/dev/null 2>&1; then
    echo "completion end to end: not run: this Wine registers no CUIAutomation class (README, Windows)"
  else
    echo "completion end to end: not run: this Wine has CUIAutomation, but no check for it is wired yet"
  fi
}
# next_version: the first tree's release with its last number one higher.
next_version() {
  local current
  current=$(sed -n 's/^VELMORA_VERSION:STRING=//p' build/windows-program/CMakeCache.txt)
  echo "${current%.*}.$((${current##*.} + 1))"
}

# The update path. A loopback HTTPS server with a test authority of its own
# offers the later release at the release host's address; the first tree's
# download program (the update checker's own download, libcurl over
# Schannel) fetches, proves and stores it. With the installed program
# running, the installation's updater folder is copied and started with the
# stored manifest and the installation folder, as the program's hand-off
# does; once it is ready the check answers for the program and closes it.
# The updater must then install the later release silently and start it
# again: the uninstall key names the later version, the installation holds
# its program, and it runs.
windows_update_check() {
  local next_dir=build/windows-program-next version installer e2e www folder sha size host
  local repository release program_pid updater_pid server_pid status=0 url installed port
  version=$(sed -n 's/^VELMORA_VERSION:STRING=//p' "$next_dir/CMakeCache.txt")
  installer="$next_dir/Velmora-$version-setup.exe"
  host=$(sed -n 's/^VELMORA_RELEASE_HOST:STRING=//p' "$next_dir/CMakeCache.txt")
  repository=$(sed -n 's/^VELMORA_RELEASE_REPOSITORY:STRING=//p' "$next_dir/CMakeCache.txt")
  release="${repository}/releases/download/pharmacist-v$version/Velmora-Pharmacist-Setup-$version.exe"
  url="${host}${release}"
  host=${host#https://}
  host=${host%%/*}

  e2e="$WINEPREFIX/drive_c/velmora-e2e"
  www="$e2e/www"
  mkdir -p "$www/$(dirname "$release")"
  cp "$installer" "$www/$release"
  # The server's certificate for the release host, from a test authority.
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$e2e/ca.key" -out "$e2e/ca.pem" -days 1 \
    -subj "/CN=Velmora update check CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign" 2>/dev/null || return
  openssl req -newkey rsa:2048 -nodes -keyout "$e2e/server.key" -out "$e2e/server.csr" \
    -subj "/CN=$host" 2>/dev/null || return
  printf 'subjectAltName=DNS:%s\nextendedKeyUsage=serverAuth\n' "$host" >"$e2e/server.ext"
  openssl x509 -req -in "$e2e/server.csr" -CA "$e2e/ca.pem" -CAkey "$e2e/ca.key" \
    -CAcreateserial -out "$e2e/server.pem" -days 1 -extfile "$e2e/server.ext" 2>/dev/null || return
  python3 -c '
import functools, http.server, ssl, sys
root, cert, key, port_file = sys.argv[1:]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=root)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
open(port_file, "w").write(str(server.server_address[1]))
server.serve_forever()
' "$www" "$e2e/server.pem" "$e2e/server.key" "$e2e/port" 2>"$e2e/server.log" &
  server_pid=$!
  for _ in $(seq 100); do [ -s "$e2e/port" ] && break; sleep 0.1; done
  port=$(cat "$e2e/port" 2>/dev/null) || {
    echo "the loopback HTTPS server did not start: $(cat "$e2e/server.log")" >&2
    kill "$server_pid" 2>/dev/null
    return 1
  }

  sha=$(sha256sum "$installer" | cut -c1-64)
  size=$(stat -c %s "$installer")
  printf '{"product":"velmora-pharmacist","format":1,"purpose":"application-update","version":"%s","url":"%s","filename":"Velmora-Pharmacist-Setup-%s.exe","sha256":"%s","size":%s,"unpacked_size":%s}' \
    "$version" "$url" "$version" "$sha" "$size" "$(du -sb "$next_dir/dist" | cut -f1)" \
    >"$e2e/payload.json"
  build/windows-host/devtools/velmora-sign --key build/windows-program/dev-keys/signing-private.pem \
    --payload "$e2e/payload.json" --out "$e2e/offered.json" || status=$?
  # The download program loads the DLLs the updater loads.
  cp build/windows-program/e2e/velmora-e2e-download.exe "$WINEPREFIX/drive_c/Velmora/updater/"*.dll \
    "$e2e/" || status=$?
  [ "$status" -eq 0 ] && (cd "$e2e" && exec wine 'C:\velmora-e2e\velmora-e2e-download.exe' \
    'C:\velmora-e2e\offered.json' "$host:443:127.0.0.1:$port" 'C:\velmora-e2e\ca.pem' \
    'C:\velmora-updates') || status=$?
  kill "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
  if [ "$status" -ne 0 ]; then
    echo "the update download under Wine failed (exit $status)" >&2
    return 1
  fi
  folder="$WINEPREFIX/drive_c/velmora-updates/$version"
  cp -a "$WINEPREFIX/drive_c/Velmora/updater" "$folder/installer-runtime-check" || return

  wine 'C:\Velmora\Velmora.exe' --resident >/dev/null 2>&1 &
  program_pid=$!
  sleep 5
  if ! kill -0 "$program_pid" 2>/dev/null; then
    echo "the installed program did not keep running under Wine" >&2
    return 1
  fi
  (cd "$folder" && exec wine 'C:\velmora-updates\'"$version"'\installer-runtime-check\VelmoraUpdater.exe' \
    'C:\velmora-updates\'"$version"'\update.json' 'C:\Velmora') &
  updater_pid=$!
  for _ in $(seq 600); do
    [ -f "$folder/ready" ] || ! kill -0 "$updater_pid" 2>/dev/null && break
    sleep 0.1
  done
  if [ ! -f "$folder/ready" ]; then
    echo "the update installer never became ready: $(cat "$folder/result.json" 2>/dev/null)" >&2
    kill "$program_pid" "$updater_pid" 2>/dev/null
    return 1
  fi
  # The program's side of the hand-shake: go on, then close.
  printf install >"$folder/proceed"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  wait "$updater_pid" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "the update installer failed (exit $status): $(cat "$folder/result.json" 2>/dev/null)" >&2
    return 1
  fi
  installed=$(installed_value DisplayVersion)
  if [ "$installed" != "$version" ] ||
    ! cmp -s "$WINEPREFIX/drive_c/Velmora/Velmora.exe" "$next_dir/dist/Velmora.exe"; then
    echo "after the update the installation does not hold release $version (its key names '$installed')" >&2
    return 1
  fi
  for _ in $(seq 300); do
    pgrep -f 'C:\\Velmora\\Velmora.exe' >/dev/null && break
    sleep 0.1
  done
  if ! pgrep -f 'C:\\Velmora\\Velmora.exe' >/dev/null; then
    echo "the update installer did not start the program again" >&2
    return 1
  fi
  echo "update under Wine: release $version downloaded over HTTPS and installed over the running program, which runs again"
}
windows_program() {
  # Estimates in core-minutes, from a loaded 8-core machine: the libraries
  # cold (Qt is most of it) and the program, with an empty compiler cache,
  # and its later release.
  local deps_cost=${VELMORA_WINDOWS_DEPS_CORE_MINUTES:-560} program_cost=90 need left
  [ -f "$(dirname "$(bash scripts/windows-deps.sh --prefix)")/MANIFEST" ] && deps_cost=0
  need=$(((deps_cost + program_cost + JOBS - 1) / JOBS))
  left=$((${VELMORA_CI_MINUTES:-90} - SECONDS / 60 - 5))
  if [ "$need" -gt "$left" ]; then
    echo "windows program: skipped: $([ "$deps_cost" -eq 0 ] || echo "its libraries are not cached yet and ")it would take about $need min on $JOBS cores, with $left min of CI left (scripts/windows-build.sh builds it)"
    return 0
  fi
  # A stage runs where set -e does not hold: each step ends the stage itself.
  bash scripts/windows-build.sh || return
  bash scripts/windows-build.sh --next "$(next_version)" || return
  rm -rf build/windows-program/wineprefix
  on_wine_display "$PWD/build/windows-program/wineprefix" windows_install_check
}
stage "windows program" windows_program
stage_summary
