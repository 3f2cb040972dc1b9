#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing; does nothing when they are
# all present. "program" (the default) is what building and running the
# program needs; "test" adds the test toolchain (sanitizer and fuzzer
# runtimes, clang-query for the path type check, GoogleTest, benchmarks,
# mingw-w64 and Wine, the workbook modules, NSIS for the installer's test
# under Wine); "windows" adds what scripts/windows-deps.sh needs. Runs as root,
# or through sudo for another user, without a terminal and without asking
# anything.
set -euo pipefail

program=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-svg-dev qt6-translations-l10n libgl-dev
  libicu-dev libsqlcipher-dev libssl-dev zlib1g-dev libcurl4-openssl-dev
  nlohmann-json3-dev libzip-dev libexpat1-dev tcl8.6-dev tk8.6-dev
  libboost-dev
  fonts-nanum
  xvfb xauth
)
test=(
  git clang libclang-rt-14-dev clang-format clang-tools-14 python3 curl time
  libgtest-dev libgmock-dev googletest libbenchmark-dev libgmp-dev
  python3-openpyxl python3-xlwt python3-xlrd
  g++-mingw-w64-x86-64-posix wine wine64 nsis
)
# The Windows libraries' build (scripts/windows-deps.sh): the cross compiler,
# Debian's Windows zlib, the tools that unpack and build the sources, the
# installer's builder and signer (scripts/windows-sign.sh), and the openssl
# tool that makes the test certificates of the signer and of CI's update check.
windows=(
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  dpkg-dev debian-archive-keyring xz-utils make perl python3 tcl
  nsis osslsigncode openssl
)

case "${1:-program}" in
  program) packages=("${program[@]}") ;;
  test) packages=("${program[@]}" "${test[@]}") ;;
  windows) packages=("${program[@]}" "${windows[@]}") ;;
  *)
    echo "usage: deps.sh [program|test|windows]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
# sudo resets the environment, so the non-interactive front end is passed
# through env on the far side of it.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "These packages are missing and installing them needs root (or sudo): ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
fi
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends \
  -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "${missing[@]}" </dev/null
