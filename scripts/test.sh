#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the tests need, then builds and runs the whole test suite:
#   1. gcc: every program, test and benchmark, warnings as errors, and every suite;
#   2. clang: the programs and the tests again, warnings as errors, and every suite;
#   3. every suite, the window's included, under the address and undefined-behaviour sanitizers;
#   4. the crypto, job, runtime, app and window suites under the thread sanitizer;
#   5. each fuzz target for 30 seconds.
# At the end one line names the accelerated code paths that ran on this processor and those
# skipped for lack of its features. --no-install (or LOCKVANE_NO_INSTALL=1) skips the package
# installation on a machine that already has everything.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --no-install ]; then
  export LOCKVANE_NO_INSTALL=1
  shift
fi
started=$SECONDS
bash scripts/setup-deps.sh test bench
jobs="$(nproc)"
root="$PWD"
export QT_QPA_PLATFORM=offscreen
# The path tests write what they ran and skipped here, one line per implementation.
paths_dir="$root/build-test/paths"
rm -rf "$paths_dir" && mkdir -p "$paths_dir"

stage() { echo "== $* ($((SECONDS - started)) s)"; }

stage "gcc: programs, tests and benchmarks"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DLOCKVANE_TESTS=ON -DLOCKVANE_BENCH=ON >/dev/null
cmake --build build-test -j"$jobs"
LOCKVANE_PATHS_REPORT="$paths_dir/gcc.txt" ctest --test-dir build-test -j"$jobs" --output-on-failure

stage "clang: programs and tests"
cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DLOCKVANE_TESTS=ON >/dev/null
cmake --build build-clang -j"$jobs"
LOCKVANE_PATHS_REPORT="$paths_dir/clang.txt" ctest --test-dir build-clang -j"$jobs" --output-on-failure

# Every suite, the window's included: the leak checker needs no exceptions for the toolkit (what Qt
# keeps for the life of the process stays reachable).
stage "address and undefined-behaviour sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLOCKVANE_SANITIZE=ON -DLOCKVANE_TESTS=ON >/dev/null
cmake --build build-asan -j"$jobs"
# The package and the screen-reader check run the built programs as outside tools see them; the
# plain builds above run them.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan -j"$jobs" --output-on-failure -LE packaging -E gui_accessibility_tree

# The thread checker over what runs threads: the ciphers' shared tables, the verdict, the job's pipeline, the
# runtime's threads, the window's job thread and the window. Qt's own hand-overs are suppressed (see
# the file); the screen-reader check, which adds the accessibility bus's own threads, and the lost
# X session check, whose timings are the real program's, run in the plain builds.
stage "thread sanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOCKVANE_TSAN=ON -DLOCKVANE_TESTS=ON >/dev/null
# Everything is built: the suites' script tests run the programs of the same build.
cmake --build build-tsan -j"$jobs"
TSAN_OPTIONS="suppressions=$root/tests/gui/tsan-qt.supp:halt_on_error=1:second_deadlock_stack=1" \
  ctest --test-dir build-tsan -j"$jobs" --output-on-failure -L 'crypto|job|verdict|platform|app|gui' \
  -E 'Scales|gui_accessibility_tree|gui_lost_session'

stage "fuzz targets"
bash scripts/fuzz.sh 30

# One line: what the path tests ran and what they skipped, over both compilers' runs.
ran=$(cat "$paths_dir"/*.txt 2>/dev/null | awk '$3 == "ran" {print $1 "/" $2}' | sort -u | paste -sd ' ' -)
skipped=$(cat "$paths_dir"/*.txt 2>/dev/null | awk '$3 == "skipped" {r = $1 "/" $2; $1 = $2 = $3 = ""; sub(/^ +/, ""); print r " " $0}' |
  sort -u | paste -sd ' ' -)
echo "== all stages passed in $((SECONDS - started)) s"
echo "accelerated paths ran: ${ran:-none}; skipped for lack of CPU features: ${skipped:-none}"
