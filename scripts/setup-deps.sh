#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking Lockvane needs.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl1-mesa-dev
  fonts-liberation
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang-14 libclang-rt-14-dev
  libgcrypt20-dev nettle-dev libssl-dev libcrypto++-dev libmhash-dev php-cli
  appstream desktop-file-utils xvfb xauth lintian
  fonts-dejavu-core
  at-spi2-core python3-pyatspi dbus-daemon openbox
  libglib2.0-dev
  age gnupg openssl time util-linux bc libmagic-dev python3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
