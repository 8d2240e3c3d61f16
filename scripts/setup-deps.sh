#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that one kind of work on Lockvane needs, and nothing more:
#   build   the programs (window and lockvane-cli)
#   test    the test suites, both compilers, the sanitizers and the fuzz targets (implies build)
#   bench   the benchmarks and their peers (implies build)
# Usage: scripts/setup-deps.sh GROUP...   Safe to run again: what is installed is skipped.
# With LOCKVANE_NO_INSTALL=1 nothing is installed (a machine that already has everything).
set -euo pipefail

build=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl1-mesa-dev
  fonts-liberation fonts-dejavu-core
  libmagic-dev libargon2-dev libutf8proc-dev libzxcvbn-dev
)
test=(
  clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest
  libgcrypt20-dev nettle-dev libssl-dev libcrypto++-dev
  python3 python3-cryptography python3-botan python3-argon2
  appstream desktop-file-utils xvfb xauth lintian
  at-spi2-core python3-pyatspi dbus-daemon openbox libxtst6
  libglib2.0-dev
  util-linux
)
bench=(
  libbenchmark-dev
  libgcrypt20-dev nettle-dev libssl-dev libcrypto++-dev libmhash-dev php-cli
  age gnupg openssl time util-linux bc python3 ccrypt valgrind
)

if [ "${LOCKVANE_NO_INSTALL:-0}" = 1 ]; then
  exit 0
fi
[ $# -gt 0 ] || set -- build
packages=()
for group in "$@"; do
  case "$group" in
    build) packages+=("${build[@]}") ;;
    test) packages+=("${build[@]}" "${test[@]}") ;;
    bench) packages+=("${build[@]}" "${bench[@]}") ;;
    *) echo "setup-deps.sh: unknown group '$group' (build, test or bench)" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # sort -u: a package named by two groups is asked for once.
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
