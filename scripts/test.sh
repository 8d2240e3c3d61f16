#!/usr/bin/env bash
# Installs what the tests need, builds everything (benchmarks included, so they keep compiling)
# and runs the whole test suite; then runs the Qt-free suites again under the address and
# undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOCKVANE_TESTS=ON -DLOCKVANE_BENCH=ON >/dev/null
cmake --build build-test -j"$jobs"
ctest --test-dir build-test -j"$jobs" --output-on-failure

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLOCKVANE_SANITIZE=ON -DLOCKVANE_GUI=OFF \
  -DLOCKVANE_TESTS=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan -j"$jobs" --output-on-failure -L 'crypto|job|cli|platform'
