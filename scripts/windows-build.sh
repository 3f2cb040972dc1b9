#!/usr/bin/env bash
# Builds Velmora for Windows (64-bit, mingw-w64):
#   1. the Windows libraries (scripts/windows-deps.sh; nothing to do when cached),
#   2. the build's own tools, natively, in build/windows-host,
#   3. the program tree cross-built in build/windows-program with those tools,
#   4. build/windows-program/dist: Velmora.exe, the Qt application library,
#      assets and data, with the DLLs they load and Qt's plug-ins beside
#      them, and the update installer in its own folder, dist/updater, with
#      the DLLs it loads (the update hand-off copies that folder and starts
#      the copy, so it must hold everything the updater needs),
#   5. its installer, build/windows-program/Velmora-<version>-setup.exe,
#   6. the Windows end-to-end test programs (the update download and the
#      edit-control program) in a tree of their own,
#      build/windows-program-tests/e2e: a development build against the
#      program tree's keys, never part of the program folder.
# The program tree is a release build (VELMORA_PACKAGED): the installed
# program never enters developer mode and ignores the test settings.
# A second run rebuilds only what changed. VELMORA_WINDOWS_EXTRA_PREFIXES
# (":"-separated) names further prefixes of Windows libraries to build
# against, for libraries not (yet) in the dependency prefix.
#
# "windows-build.sh --next VERSION" builds the same program as release
# VERSION in build/windows-program-next, with the first tree's keys (so the
# installed program accepts its signed update); CI's update check installs it
# over the first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

out=build/windows-program
next_version=""
if [ "${1:-}" = "--next" ]; then
  next_version="${2:?--next needs a version}"
  [ -d "$out/dev-keys" ] || {
    echo "windows-build: --next needs the keys of $out; build it first" >&2
    exit 2
  }
  out=build/windows-program-next
  # The first tree's keys: the later release is signed as a real one would be.
  mkdir -p "$out"
  cp -a -u build/windows-program/dev-keys "$out/"
fi

bash scripts/windows-deps.sh
prefix="$(bash scripts/windows-deps.sh --prefix)"
IFS=: read -r -a extra <<<"${VELMORA_WINDOWS_EXTRA_PREFIXES:-}"
prefixes=("$prefix")
for p in "${extra[@]}"; do [ -n "$p" ] && prefixes+=("$p"); done

host=build/windows-host
tools=(velmora-keygen velmora-dataset velmora-bundle velmora-sign velmora-icon velmora-workbook
  velmora-workbook-picture velmora-showcase)

# The build machine's tools: a release build without tests.
[ -f "$host/CMakeCache.txt" ] ||
  configure "$host" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF
nice cmake --build "$host" -j "$JOBS" --target "${tools[@]}"

# The dependency prefix's tool chain, with the further prefixes searched
# too; rewritten only when it changes, so CMake does not configure again.
mkdir -p "$out"
toolchain="$out/toolchain.cmake"
{
  echo "# Written by scripts/windows-build.sh."
  echo "include(\"$prefix/share/velmora/toolchain.cmake\")"
  for p in "${prefixes[@]:1}"; do
    echo "list(APPEND CMAKE_FIND_ROOT_PATH \"$p\")"
    echo "list(APPEND CMAKE_PREFIX_PATH \"$p\")"
  done
} >"$toolchain.new"
if cmp -s "$toolchain.new" "$toolchain"; then rm "$toolchain.new"; else mv "$toolchain.new" "$toolchain"; fi
# configured DIR PACKAGED: whether DIR is configured, packaged (ON) or not (OFF).
configured() { grep -qx "VELMORA_PACKAGED:BOOL=$2" "$1/CMakeCache.txt" 2>/dev/null; }
# Velmora.exe, VelmoraUpdater.exe and velmora_app.dll are signed as they are
# linked (a test certificate made once in build/sign), before the signed list
# of the program's files records them.
if ! configured "$out" ON; then
  # A tree built before as a development build: its program folder held
  # files a release build does not make (the development examples).
  rm -rf "$out/bin" "$out/dist"
  configure "$out" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_TOOLCHAIN_FILE=$PWD/$toolchain" \
    "-DVELMORA_HOST_TOOLS=$PWD/$host/velmora-host-tools.cmake" \
    "-DVELMORA_SIGN_COMMAND=bash;$PWD/scripts/windows-sign.sh;--keys;$PWD/build/sign" \
    -DVELMORA_PACKAGED=ON ${next_version:+"-DVELMORA_VERSION=$next_version"}
fi
nice cmake --build "$out" -j "$JOBS"

# The program folder, then every DLL it loads that one of the prefixes or
# the compiler's runtime holds (the system's own DLLs are not copied), and
# Qt's plug-ins with the DLLs they load.
dist="$out/dist"
mkdir -p "$dist/updater"
find "$out/bin" -mindepth 1 -maxdepth 1 ! -name VelmoraUpdater.exe -exec cp -a -u -t "$dist/" {} +
cp -a -u "$out/bin/VelmoraUpdater.exe" "$dist/updater/"
[ ! -e "$dist/VelmoraUpdater.exe" ] || rm -f "$dist/VelmoraUpdater.exe"  # an older layout's
search=()
for p in "${prefixes[@]}"; do search+=("$p/bin"); done
search+=(/usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib)
qt_plugins=""
for p in "${prefixes[@]}"; do [ -d "$p/plugins/platforms" ] && qt_plugins="$p/plugins"; done
if [ -n "$qt_plugins" ]; then
  for kind in platforms styles imageformats; do
    [ -d "$qt_plugins/$kind" ] && mkdir -p "$dist/$kind" && cp -u "$qt_plugins/$kind"/*.dll "$dist/$kind/"
  done
else
  echo "windows-build: no Qt plug-ins found in the prefixes" >&2
fi
imports() {
  x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}
# Every DLL of the search folders by its lower-case name, the first folder winning.
declare -A dlls=()
for dir in "${search[@]}"; do
  for file in "$dir"/*.dll "$dir"/*.DLL; do
    [ -f "$file" ] || continue
    name=$(basename "$file")
    [ -n "${dlls[${name,,}]:-}" ] || dlls[${name,,}]="$file"
  done
done
# copy_imports FOLDER FILE...: every DLL those files load, and the DLLs those
# load, copied into FOLDER.
copy_imports() {
  local folder="$1" file name key found
  shift
  local -A seen=()
  local queue=("$@")
  while [ "${#queue[@]}" -gt 0 ]; do
    file="${queue[0]}"
    queue=("${queue[@]:1}")
    while read -r name; do
      key="${name,,}"
      [ -n "${seen[$key]:-}" ] && continue
      seen[$key]=1
      found="${dlls[$key]:-}"
      [ -z "$found" ] && continue  # a system DLL
      cp -u "$found" "$folder/"
      queue+=("$folder/$(basename "$found")")
    done < <(imports "$file")
  done
}
shopt -s nullglob
copy_imports "$dist" "$dist"/*.exe "$dist"/*.dll "$dist"/{platforms,styles,imageformats}/*.dll
copy_imports "$dist/updater" "$dist/updater/VelmoraUpdater.exe"
shopt -u nullglob

# The per-user installer of that folder, signed too; made again only when a
# file of the folder or of the installer's script is newer.
version=$(sed -n 's/^VELMORA_VERSION:STRING=//p' "$out/CMakeCache.txt")
installer="$out/Velmora-$version-setup.exe"
if [ ! -f "$installer" ] ||
  [ -n "$(find "$dist" windows/installer -newer "$installer" -print -quit)" ]; then
  icon=$(find "$dist/assets" -maxdepth 1 -name '*.ico' -print -quit)
  makensis -V2 "-DSTAGE=$PWD/$dist" "-DVERSION=$version" "-DOUTFILE=$PWD/$installer" \
    ${icon:+"-DICON=$PWD/$icon"} "$PWD/windows/installer/velmora.nsi"
  bash scripts/windows-sign.sh --keys build/sign "$installer"
fi

# The test programs: a development build (their test settings exist only
# there) with the program tree's keys, so the download accepts what the
# program tree's key signed.
if [ -z "$next_version" ]; then
  tests=build/windows-program-tests
  mkdir -p "$tests"
  cp -a -u "$out/dev-keys" "$tests/"
  configured "$tests" OFF ||
    configure "$tests" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_TOOLCHAIN_FILE=$PWD/$toolchain" \
      "-DVELMORA_HOST_TOOLS=$PWD/$host/velmora-host-tools.cmake" -DVELMORA_PACKAGED=OFF
  nice cmake --build "$tests" -j "$JOBS" --target velmora-e2e-download velmora-e2e-edit
fi
echo "windows-build: $dist and $installer"
