#!/usr/bin/env bash
# Installs what Lockvane needs, builds it, and starts the window (or, where the window program
# cannot be built, shows the command-line tool's help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOCKVANE_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
if [ -x build/app/lockvane ]; then
  exec build/app/lockvane "$@"
else
  exec build/lockvane-cli --help
fi
