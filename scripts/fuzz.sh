#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) in build-fuzz
# and runs each for SECONDS (default 30) from its seed corpus. Fails if any target crashes; the
# crashing input is left in build-fuzz/fuzz-runs/<target>/.
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
root="$PWD"
build="$root/build-fuzz"

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLOCKVANE_FUZZ=ON -DLOCKVANE_TESTS=OFF -DLOCKVANE_GUI=OFF >/dev/null
targets=()
for corpus in fuzz/corpus/*/; do
  targets+=("$(basename "$corpus")_fuzz")
done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=()
for target in "${targets[@]}"; do
  name="${target%_fuzz}"
  # New inputs go to a scratch folder; the seeds in the repository stay as they are.
  work="$build/fuzz-runs/$name"
  rm -rf "$work" && mkdir -p "$work/corpus"
  echo "== $target for ${seconds}s"
  if (cd "$work" && "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
      corpus "$root/fuzz/corpus/$name" >"$work/log" 2>&1); then
    grep -E '^stat::number_of_executed_units' "$work/log" || true
  else
    failed+=("$target")
    tail -n 60 "$work/log"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that crashed: ${failed[*]} (inputs in $build/fuzz-runs/)" >&2
  exit 1
fi
