#!/usr/bin/env bash
# Installs what the tests need, builds everything (benchmarks included, so they keep compiling)
# and runs the whole test suite; then runs every suite, the window's included, under the address
# and undefined-behaviour sanitizers; the job, thread and window suites under the thread
# sanitizer; and each fuzz target for 30 seconds. --no-install (or LOCKVANE_NO_INSTALL=1) skips
# the package installation on a machine that already has everything.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --no-install ]; then
  export LOCKVANE_NO_INSTALL=1
  shift
fi
bash scripts/setup-deps.sh test bench
jobs="$(nproc)"
root="$PWD"
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOCKVANE_TESTS=ON -DLOCKVANE_BENCH=ON >/dev/null
cmake --build build-test -j"$jobs"
ctest --test-dir build-test -j"$jobs" --output-on-failure

# Every suite, the window's included: the leak checker needs no exceptions for the toolkit (what Qt
# keeps for the life of the process stays reachable).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLOCKVANE_SANITIZE=ON -DLOCKVANE_TESTS=ON >/dev/null
cmake --build build-asan -j"$jobs"
# The package and the screen-reader check run the built programs as outside tools see them; the
# plain build above runs them.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan -j"$jobs" --output-on-failure -LE packaging -E gui_accessibility_tree

# The thread checker over what runs threads: the job's pipeline, the runtime's threads, the
# window's job thread and the window. Qt's own hand-overs are suppressed (see the file); the
# screen-reader check, which adds the accessibility bus's own threads, runs in the plain build.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOCKVANE_TSAN=ON -DLOCKVANE_TESTS=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target lockvane_job_tests lockvane_platform_tests lockvane_app_tests \
  lockvane_gui_tests
TSAN_OPTIONS="suppressions=$root/tests/gui/tsan-qt.supp:halt_on_error=1:second_deadlock_stack=1" \
  ctest --test-dir build-tsan -j"$jobs" --output-on-failure -L 'job|platform|app|gui' -E 'Scales|gui_accessibility_tree'

bash scripts/fuzz.sh 30
