#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need; does nothing
# when they are all present. Runs as root, or through sudo for another user,
# without a terminal and without asking anything.
set -euo pipefail

packages=(
  g++ clang libclang-rt-14-dev cmake ninja-build ccache pkg-config git clang-format
  qt6-base-dev qt6-svg-dev libgl-dev
  libicu-dev libsqlcipher-dev libssl-dev zlib1g-dev libcurl4-openssl-dev
  nlohmann-json3-dev libzip-dev libexpat1-dev tk8.6-dev
  libboost-dev
  libgtest-dev libgmock-dev libbenchmark-dev libgmp-dev
  fonts-nanum
  python3-openpyxl python3-xlwt python3-xlrd
  xvfb xauth
  g++-mingw-w64-x86-64-posix wine wine64 googletest
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
# sudo resets the environment, so the non-interactive front end is passed
# through env on the far side of it.
as_root=(env DEBIAN_FRONTEND=noninteractive)
[ "$(id -u)" -ne 0 ] && as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends \
  -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "${missing[@]}" </dev/null
