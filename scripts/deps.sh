#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need; does nothing
# when they are all present. Runs as root without a terminal (or through sudo).
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config git clang-format
  qt6-base-dev qt6-svg-dev libgl-dev
  libicu-dev libsqlcipher-dev libssl-dev zlib1g-dev libcurl4-openssl-dev
  nlohmann-json3-dev libzip-dev libexpat1-dev tk8.6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-nanum
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
