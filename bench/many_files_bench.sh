#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process timings of lockvane-cli's many-file form, with the peers measured in the same run:
#  1. 10,000 files of 4 KiB in one call, against a shell loop of `openssl enc` over the same files
#     (Triple DES in CBC mode both; openssl with one PBKDF2 round so that it is not slowed by key
#     stretching lockvane does not do);
#  2. 64 files of 16 MiB with Triple DES on all cores, against the same call with -j1.
# Prints the median of REPS runs (default 3) of each and the ratios.
# Usage: bench/many_files_bench.sh [path/to/lockvane-cli]   (REPS=N, WORK=folder to use)
set -eu
cli=${1:-$(dirname "$0")/../build/lockvane-cli}
reps=${REPS:-3}
work=$(mktemp -d "${WORK:-${TMPDIR:-/tmp}}/lockvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'bench passphrase\n' >"$work/pw"

now() { date +%s.%N; }
# Median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Runs "$@" REPS times after a fresh output folder each time; prints the median seconds.
timed() {
    for _ in $(seq "$reps"); do
        rm -rf "$work/out" && mkdir "$work/out"
        sync
        t0=$(now)
        "$@" >/dev/null
        t1=$(now)
        echo "$t1 - $t0" | bc -l
    done | median
}

mkdir "$work/small"
head -c $((10000 * 4096)) /dev/urandom | split -a 5 -d -b 4096 - "$work/small/f"

lockvane_small() { "$cli" encrypt -p "$work/pw" -r -t "$work/out" "$work/small"; }
openssl_small() {
    for f in "$work"/small/*; do
        openssl enc -des-ede3-cbc -pbkdf2 -iter 1 -pass "file:$work/pw" -in "$f" -out "$work/out/${f##*/}.enc"
    done
}
ls_s=$(timed lockvane_small)
os_s=$(timed openssl_small)
printf '10000 x 4 KiB, 3DES: lockvane-cli batch %.2f s, openssl enc loop %.2f s, ratio %.1fx (target >= 5x)\n' \
    "$ls_s" "$os_s" "$(echo "$os_s / $ls_s" | bc -l)"
rm -rf "$work/small"

mkdir "$work/big"
for i in $(seq -w 1 64); do head -c $((16 << 20)) /dev/urandom >"$work/big/f$i"; done
big() { "$cli" encrypt -c 3des -p "$work/pw" -r -t "$work/out" "$@" "$work/big"; }
one=$(timed big -j 1)
all=$(timed big)
printf '64 x 16 MiB, 3DES: -j1 %.2f s, -j%s %.2f s, speed-up %.2fx (target >= 1.7x on 2 cores)\n' \
    "$one" "$(nproc)" "$all" "$(echo "$one / $all" | bc -l)"
