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
# The type-aware half of the path text check, over the clang tree's compile
# database (whose generated headers the build above made): every product unit
# that reads <filesystem> is parsed with clang-query, and its verdict is kept
# by content in ~/.cache/velmora-path-types, so a later run parses only the
# units whose sources changed.
stage "check (clang: path types)" python3 tests/foundation/platform/check_path_types.py build/fuzz \
  -j "$JOBS"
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
  local seconds status=0 name seeds parallel logs=build/fuzz/logs
  seconds=$(((${VELMORA_FUZZ_SECONDS:-360} + ${#fuzz_targets[@]} - 1) / ${#fuzz_targets[@]}))
  # Each target fuzzes on one core: as many at once as there are jobs, at
  # most four (each may take 2 GB), so the stage's wall time shrinks with
  # the cores while every target keeps its share of the seconds.
  parallel=$((JOBS < 4 ? JOBS : 4))
  build/fuzz/bin/excel_seed_corpus build/fuzz/corpus/xlsx-seeds build/fuzz/corpus/xls-seeds \
    >/dev/null
  rm -rf "$logs" && mkdir -p "$logs"
  for name in "${fuzz_targets[@]}"; do
    case "$name" in
      xlsx | xls) seeds="build/fuzz/corpus/$name-seeds" ;;
      store) seeds=tests/excel/fuzz/store-seeds ;;
      *) seeds="fuzz/corpus/$name" ;;
    esac
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
    (
      status=0
      fuzz_one "$name" "$seconds" "$seeds" >"$logs/$name.log" 2>&1 || status=$?
      echo "$status" >"$logs/$name.status"
    ) &
  done
  wait
  # The reports in the targets' order.
  for name in "${fuzz_targets[@]}"; do
    cat "$logs/$name.log"
    [ "$(cat "$logs/$name.status" 2>/dev/null)" = 0 ] || status=1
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
# The path type check again, over the cross-build's compile database: the
# native back end, which no Linux tree compiles, read as mingw-w64 reads it.
stage "check (windows: path types)" python3 tests/foundation/platform/check_path_types.py \
  build/windows -j "$JOBS"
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

# Under Wine the program is installed as a Korean pharmacy would install it:
# for a user with a Korean name, into a folder with Korean letters and a
# space, and it checks a workbook with a Korean name.
windows_user='김약사'
install_dir='C:\약국 프로그램\Velmora'
# windows_unix PATH: the prefix's Unix path of a Windows path on drive C.
windows_unix() {
  local path="${1#C:\\}"
  echo "$WINEPREFIX/drive_c/${path//\\//}"
}

# windows_excel_check FOLDER: the Excel check of the program in FOLDER.
windows_excel_check() {
  local program="$1" out=build/windows-program/excel-check book name linux windows status=0
  rm -rf "$out" && mkdir -p "$out"
  for book in build/windows-program/dist/assets/*.xlsx; do
    name="처방 단어 $(basename "$book" .xlsx)"
    cp "$book" "$out/$name.xlsx"
    linux=0 windows=0
    build/test/bin/velmora --excel-check "$out/$name.xlsx" "$out/$name.linux.json" || linux=$?
    # Relative paths: the folder is the program's working folder under Wine.
    (cd "$out" && wine "$program\\Velmora.exe" --excel-check "$name.xlsx" "$name.windows.json") ||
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
# reg_value KEY NAME: a text value of the registry, exported by regedit:
# what "reg query" prints passes through the console's code page, which
# turns Korean into question marks.
reg_value() {
  local export="$WINEPREFIX/drive_c/registry-export.reg"
  rm -f "$export"
  wine regedit /E 'C:\registry-export.reg' "$1" >/dev/null 2>&1
  [ -f "$export" ] || return 0
  iconv -f UTF-16 -t UTF-8 "$export" | tr -d '\r' | sed -n "s/^\"$2\"=\"\(.*\)\"\$/\1/p" |
    sed 's/\\\\/\\/g'
}
# installed_value NAME: a text value of the installed program's uninstall key.
uninstall_key='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\{5E0C91B2-3F47-4A8D-B6E1-0D29C7A4F813}_is1'
installed_value() { reg_value "$uninstall_key" "$1"; }
windows_install_check() {
  local installer location profile probe installation development status=0
  installer=$(ls build/windows-program/Velmora-*-setup.exe) || return
  wineboot --init >/dev/null 2>&1
  profile=$(reg_value 'HKEY_CURRENT_USER\Volatile Environment' USERPROFILE)
  if [ "$profile" != "C:\\users\\$windows_user" ] || [ ! -d "$(windows_unix "$profile")" ]; then
    echo "Wine made no profile for the user $windows_user (USERPROFILE: '$profile')" >&2
    return 1
  fi
  wine "$installer" /SILENT /SUPPRESSMSGBOXES /NORESTART /SP- "/DIR=$install_dir" || return
  location=$(installed_value InstallLocation)
  if [ "$location" != "$install_dir\\" ] || [ ! -f "$(windows_unix "$install_dir")/Velmora.exe" ]; then
    echo "the silent install did not install into $install_dir (InstallLocation: '$location')" >&2
    return 1
  fi
  echo "installed silently into $location for the user $windows_user"
  # A release build never reads the development variables: their names are
  # not even in its files. (Under Wine 8 the program cannot start far enough
  # to show it otherwise: without UI Automation it stops at its first COM
  # call.)
  installation=$(windows_unix "$install_dir")
  development=$(grep -l -a -e VELMORA_DEV -e VELMORA_TEST_ "$installation/Velmora.exe" \
    "$installation/velmora_app.dll" "$installation/updater/VelmoraUpdater.exe")
  if [ -n "$development" ]; then
    echo "the installed program is no release build: $development reads development variables" >&2
    return 1
  fi
  windows_excel_check "$install_dir" || return
  windows_update_check "$profile" || return
  stop_program
  windows_refused_update_check "$profile" || return
  windows_uninstall_check || return
  # Completion in another program's edit control: the program's text target
  # starts from the focused UI Automation element; the probe asks this Wine
  # for what it needs there.
  probe=$(cd build/windows-program-tests/e2e && wine velmora-e2e-edit.exe --uia-probe 2>/dev/null |
    tr -d '\r') || status=$?
  case "$status" in
    0) echo "completion end to end: not run: ${probe#UI Automation serves the text target: }, but no check against the running program is wired yet" ;;
    7) echo "completion end to end: not run: ${probe#UI Automation cannot serve the text target: } (README, Windows)" ;;
    *) echo "completion end to end: not run: the UI Automation probe ended with exit $status: $probe" ;;
  esac
}
# The installed release is uninstalled: the folders the installer made go,
# and with them the uninstall key.
windows_uninstall_check() {
  local folder
  folder=$(windows_unix "$install_dir")
  wine "$install_dir\\uninstall.exe" /S || return
  # The uninstaller runs from a copy of itself in the temporary folder.
  for _ in $(seq 300); do [ -z "$(prefix_pids '~nsu[^\\]*\\Un\.exe')" ] && break; sleep 0.1; done
  if [ -e "$(dirname "$folder")" ] || [ -n "$(installed_value DisplayVersion)" ]; then
    echo "the uninstall left $(find "$(dirname "$folder")" 2>/dev/null | head -5) $(installed_value DisplayVersion)" >&2
    return 1
  fi
  echo "uninstalled: $install_dir and the folder above it, which the installer made, are gone"
}
# stop_program: ends the installed program that the update started again.
stop_program() {
  local pid
  for pid in $(prefix_pids 'Velmora\\Velmora\.exe'); do kill "$pid" 2>/dev/null; done
  for _ in $(seq 100); do [ -z "$(prefix_pids 'Velmora\\Velmora\.exe')" ] && break; sleep 0.1; done
}
# A refusal of the installer reaches the user as the updater's failure: an
# installation that an earlier installer put into the drive's root (its key
# names C:\) is updated; the installer refuses the folder with exit code 3,
# and the updater reports that in result.json and installs nothing.
# windows_refused_update_check PROFILE
windows_refused_update_check() {
  local profile="$1" version updates folder updater_pid expected
  version=$(sed -n 's/^VELMORA_VERSION:STRING=//p' build/windows-program-next/CMakeCache.txt)
  updates="$profile\\.config\\velmora-pharmacist\\updates"
  folder="$(windows_unix "$updates")/$version"
  wine regedit /E 'C:\uninstall-key-kept.reg' "$uninstall_key" >/dev/null 2>&1 || return
  wine reg add "$uninstall_key" /v InstallLocation /d 'C:\' /f >/dev/null 2>&1 || return
  rm -f "$folder/ready" "$folder/proceed" "$folder/result.json"
  # The program's side of the hand-shake, answered at once.
  printf install >"$folder/proceed"
  (cd "$folder" && exec wine "$updates\\$version\\installer-runtime-check\\VelmoraUpdater.exe" \
    "$updates\\$version\\update.json" 'C:\') >/dev/null 2>&1 &
  updater_pid=$!
  for _ in $(seq 600); do
    [ -s "$folder/result.json" ] || ! kill -0 "$updater_pid" 2>/dev/null && break
    sleep 0.1
  done
  # It waits in its error box.
  kill "$updater_pid" 2>/dev/null
  wait "$updater_pid" 2>/dev/null
  wine regedit /S 'C:\uninstall-key-kept.reg' >/dev/null 2>&1 || return
  expected='{"ok": false, "error": "업데이트 설치가 완료되지 않았습니다. 오류 코드 3"}'
  if [ "$(cat "$folder/result.json" 2>/dev/null)" != "$expected" ] || [ -e "$WINEPREFIX/drive_c/Velmora.exe" ]; then
    echo "an update into C:\\ was not refused as expected: $(cat "$folder/result.json" 2>/dev/null)" >&2
    return 1
  fi
  echo "update into C:\\: the installer refused it (exit 3) and the updater reported $(cat "$folder/result.json")"
}
# next_version: the first tree's release with its last number one higher.
next_version() {
  local current
  current=$(sed -n 's/^VELMORA_VERSION:STRING=//p' build/windows-program/CMakeCache.txt)
  echo "${current%.*}.$((${current##*.} + 1))"
}

# The update path. A loopback HTTPS server with a test authority of its own
# offers the later release at the release host's address; the test tree's
# download program (the update checker's own download, libcurl over
# Schannel) fetches, proves and stores it in the updates folder of the
# user's settings folder. With the installed program running (started with
# the development variables set: a release build must not make the
# development settings folder), the installation's updater folder is copied and
# started with the stored manifest and the installation folder, as the
# program's hand-off does; once it is ready the check answers for the
# program and closes it. The updater must then install the later release
# silently and start it again: the uninstall key names the later version,
# the installation holds its program, and it runs.
# prefix_pids PATTERN: the processes of this Wine prefix whose command line
# matches PATTERN.
prefix_pids() {
  local pid
  for pid in $(pgrep -f "$1"); do
    grep -qzx "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null && echo "$pid"
  done
  return 0
}
# windows_update_check PROFILE: the update, for the user whose profile
# folder is PROFILE.
windows_update_check() {
  local profile="$1" next_dir=build/windows-program-next version installer e2e www folder sha size
  local repository release program_pid updater_pid server_pid status=0 url installed port host
  local installation updates config
  installation=$(windows_unix "$install_dir")
  config="$profile\\.config\\velmora-pharmacist"
  updates="$config\\updates"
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
  cp build/windows-program-tests/e2e/velmora-e2e-download.exe "$installation/updater/"*.dll \
    "$e2e/" || status=$?
  [ "$status" -eq 0 ] && (cd "$e2e" && exec wine 'C:\velmora-e2e\velmora-e2e-download.exe' \
    'C:\velmora-e2e\offered.json' "$host:443:127.0.0.1:$port" 'C:\velmora-e2e\ca.pem' \
    "$updates") || status=$?
  kill "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
  if [ "$status" -ne 0 ]; then
    echo "the update download under Wine failed (exit $status)" >&2
    return 1
  fi
  folder="$(windows_unix "$updates")/$version"
  cp -a "$installation/updater" "$folder/installer-runtime-check" || return

  VELMORA_DEV=1 VELMORA_TEST_SERVICE_URL=https://127.0.0.1:9/ \
    wine "$install_dir\\Velmora.exe" --resident >/dev/null 2>&1 &
  program_pid=$!
  sleep 5
  if ! kill -0 "$program_pid" 2>/dev/null; then
    echo "the installed program did not keep running under Wine" >&2
    return 1
  fi
  if [ -e "$(windows_unix "$config")-development" ]; then
    echo "the installed program entered developer mode: it made $config-development" >&2
    kill "$program_pid" 2>/dev/null
    return 1
  fi
  (cd "$folder" && exec wine "$updates\\$version\\installer-runtime-check\\VelmoraUpdater.exe" \
    "$updates\\$version\\update.json" "$install_dir") &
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
    ! cmp -s "$installation/Velmora.exe" "$next_dir/dist/Velmora.exe"; then
    echo "after the update the installation does not hold release $version (its key names '$installed')" >&2
    return 1
  fi
  for _ in $(seq 300); do
    [ -n "$(prefix_pids 'Velmora\\Velmora\.exe')" ] && break
    sleep 0.1
  done
  if [ -z "$(prefix_pids 'Velmora\\Velmora\.exe')" ]; then
    echo "the update installer did not start the program again" >&2
    return 1
  fi
  echo "update under Wine: release $version downloaded over HTTPS into $updates and installed over the running program, which runs again"
}
windows_program() {
  # Estimates in core-minutes with an empty compiler cache: the libraries
  # cold (Qt is most of it; 1.5 times the most CPU time measured, 160
  # minutes), and the program, its later release and the test programs'
  # tree (measured 32 CPU-minutes; linking and packing run one at a time).
  local deps_cost=${VELMORA_WINDOWS_DEPS_CORE_MINUTES:-240} program_cost=100 need left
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
  # Wine names the user's profile folder after USER.
  (
    export USER="$windows_user"
    on_wine_display "$PWD/build/windows-program/wineprefix" windows_install_check
  )
}
stage "windows program" windows_program
stage_summary
