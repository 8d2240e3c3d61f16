#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs every benchmark; each reports our figures next to its peers' in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOCKVANE_BENCH=ON -DLOCKVANE_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)"
for b in build-bench/bench/*_bench; do
  echo "== $b"
  "$b" "$@"
done
echo "== bench/job_vs_peers.sh (whole processes on /dev/shm)"
bash bench/job_vs_peers.sh build-bench/lockvane-cli
echo "== bench/authenticated_vs_age.sh (authenticated files against age, and the key stretching presets)"
bash bench/authenticated_vs_age.sh build-bench/lockvane-cli
echo "== bench/multicore_decrypt_bench.sh (one file on N cores against N processes, on /dev/shm)"
sh bench/multicore_decrypt_bench.sh build-bench/lockvane-cli
echo "== bench/startup_bench.sh (one 4 KiB file against ccrypt: instructions and wall time)"
sh bench/startup_bench.sh build-bench/lockvane-cli
