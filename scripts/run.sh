#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Lockvane needs, builds it, and starts the window (or, where the window program
# cannot be built, shows the command-line tool's help). Installs only what building needs;
# --no-install (or LOCKVANE_NO_INSTALL=1) skips the package installation on a machine that has it.
# Other arguments go to the window program.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --no-install ]; then
  export LOCKVANE_NO_INSTALL=1
  shift
fi
bash scripts/setup-deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOCKVANE_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
if [ -x build/app/lockvane ]; then
  exec build/app/lockvane "$@"
else
  exec build/lockvane-cli --help
fi
