#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Decryption of one legacy file on N cores (N = 2, 4, all the process may use) against N
# processes on the same cores each decrypting a file of 1/N the size (random data, so --anyway),
# in the same run, interleaved; medians of REPS rounds (default 5). The target is a ratio of at least 0.90, or
# the machine's copy limit for one file: the last column is the one process's rate against
# `cat` copying the same encrypted file into one output file (writes to one file take turns on
# its inode's lock, so N processes writing N files can outrun any one process).
# Usage: bench/multicore_decrypt_bench.sh [path/to/lockvane-cli]
#        (SIZE_MB, default 512; CIPHERS, default "3DES Twofish Rijndael"; WORK, folder to use:
#        a tmpfs such as /dev/shm keeps the disk out of the measure)
set -eu
cli=${1:-$(dirname "$0")/../build/lockvane-cli}
reps=${REPS:-5}
size=${SIZE_MB:-512}
ciphers=${CIPHERS:-3DES Twofish Rijndael}
work=$(mktemp -d "${WORK:-/dev/shm}/lockvane-mc.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'bench passphrase\n' >"$work/pw"
all=$(nproc)
now() { date +%s%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
head -c $((size << 20)) /dev/urandom >"$work/plain"
printf '%-9s %4s %12s %12s %7s %-8s %10s %8s\n' cipher N "one (MB/s)" "N procs" ratio target "copy MB/s" "of copy"
for c in $ciphers; do
    "$cli" encrypt -c "$c" -H SHA256 -p "$work/pw" -f "$work/plain" "$work/whole.enc"
    for n in 2 4 "$all"; do
        part=$((size / n))
        head -c $((part << 20)) "$work/plain" >"$work/part"
        for k in $(seq "$n"); do
            "$cli" encrypt -c "$c" -H SHA256 -p "$work/pw" -f "$work/part" "$work/part$k.enc"
        done
        cpus=0-$((n - 1))
        : >"$work/one"; : >"$work/many"; : >"$work/copy"
        for _ in $(seq "$reps"); do
            t0=$(now)
            taskset -c "$cpus" "$cli" decrypt --anyway -c "$c" -H SHA256 -p "$work/pw" -f "$work/whole.enc" "$work/whole.dec" 2>/dev/null
            t1=$(now)
            echo $(( (t1 - t0) / 1000 )) >>"$work/one"
            t0=$(now)
            for k in $(seq "$n"); do
                taskset -c "$cpus" "$cli" decrypt --anyway -c "$c" -H SHA256 -p "$work/pw" -f "$work/part$k.enc" "$work/part$k.dec" 2>/dev/null &
            done
            wait
            t1=$(now)
            echo $(( (t1 - t0) / 1000 )) >>"$work/many"
            t0=$(now)
            taskset -c "$cpus" cat "$work/whole.enc" >"$work/whole.copy"
            t1=$(now)
            echo $(( (t1 - t0) / 1000 )) >>"$work/copy"
        done
        one=$(median <"$work/one"); many=$(median <"$work/many"); copy=$(median <"$work/copy")
        printf '%-9s %4s %12.0f %12.0f %7.2f %-8s %10.0f %8.2f\n' "$c" "$n" "$(echo "$size * 1048576 / $one" | bc -l)" \
            "$(echo "$part * $n * 1048576 / $many" | bc -l)" "$(echo "($size / $one) / ($part * $n / $many)" | bc -l)" \
            ">= 0.90" "$(echo "$size * 1048576 / $copy" | bc -l)" "$(echo "$copy / $one" | bc -l)"
        rm -f "$work"/part*.dec "$work/whole.dec" "$work/whole.copy"
    done
done
