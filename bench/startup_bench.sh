#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole-process cost of one 4 KiB file: lockvane-cli encrypting and decrypting it (3DES with
# HAVAL, the defaults, and Twofish with SHA256) next to ccrypt doing the same in the same run.
# Reports callgrind's instruction counts (repeatable on a shared machine) and the median wall
# time of interleaved runs, each as a ratio peer / lockvane next to the target (>= 1.00).
# Usage: bench/startup_bench.sh [path/to/lockvane-cli]   (REPS=N, default 31)
set -eu
cli=${1:-$(dirname "$0")/../build/lockvane-cli}
reps=${REPS:-31}
work=$(mktemp -d "${TMPDIR:-/tmp}/lockvane-startup.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'bench passphrase\n' >"$work/pw"
head -c 4096 /dev/urandom | od -An -tx1 | head -c 4096 >"$work/plain"
"$cli" encrypt -p "$work/pw" -f "$work/plain" "$work/d.enc"
"$cli" encrypt -c Twofish -H SHA256 -p "$work/pw" -f "$work/plain" "$work/t.enc"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now() { date +%s%N; }
instructions() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'; }

# The cases (ccrypt as a filter, from standard input to standard output).
lv_enc_d() { "$cli" encrypt -p "$work/pw" -f "$work/plain" "$work/o"; }
lv_dec_d() { "$cli" decrypt -p "$work/pw" -f "$work/d.enc" "$work/o"; }
lv_enc_t() { "$cli" encrypt -c Twofish -H SHA256 -p "$work/pw" -f "$work/plain" "$work/o"; }
lv_dec_t() { "$cli" decrypt -c Twofish -H SHA256 -p "$work/pw" -f "$work/t.enc" "$work/o"; }
cc_enc() { ccrypt -e -k "$work/pw" <"$work/plain" >"$work/c"; }
cc_dec() { ccrypt -d -k "$work/pw" <"$work/p.cpt" >"$work/c"; }
cc_enc && cp "$work/c" "$work/p.cpt"

ccEnc=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null ccrypt -e -k "$work/pw" <"$work/plain" 2>&1 >/dev/null | sed -n "s/.*Collected : //p")
ccDec=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null ccrypt -d -k "$work/pw" <"$work/p.cpt" 2>&1 >/dev/null | sed -n "s/.*Collected : //p")
printf '%-34s %12s %12s %7s %s\n' case lockvane ccrypt ratio target
for c in "encrypt 3DES/HAVAL:lv_enc_d:$ccEnc" "decrypt 3DES/HAVAL:lv_dec_d:$ccDec" \
         "encrypt Twofish/SHA256:lv_enc_t:$ccEnc" "decrypt Twofish/SHA256:lv_dec_t:$ccDec"; do
    name=${c%%:*}; rest=${c#*:}; fn=${rest%%:*}; peer=${rest#*:}
    case $fn in
    lv_enc_d) ours=$(instructions "$cli" encrypt -p "$work/pw" -f "$work/plain" "$work/o") ;;
    lv_dec_d) ours=$(instructions "$cli" decrypt -p "$work/pw" -f "$work/d.enc" "$work/o") ;;
    lv_enc_t) ours=$(instructions "$cli" encrypt -c Twofish -H SHA256 -p "$work/pw" -f "$work/plain" "$work/o") ;;
    lv_dec_t) ours=$(instructions "$cli" decrypt -c Twofish -H SHA256 -p "$work/pw" -f "$work/t.enc" "$work/o") ;;
    esac
    printf '%-34s %12s %12s %7.2f >= 1.00 (instructions)\n' "$name" "$ours" "$peer" "$(echo "$peer / $ours" | bc -l)"
done

# Wall time, interleaved: one run of each per round.
for fn in lv_enc_d lv_dec_d lv_enc_t lv_dec_t cc_enc cc_dec; do : >"$work/t.$fn"; done
for _ in $(seq "$reps"); do
    for fn in lv_enc_d lv_dec_d lv_enc_t lv_dec_t cc_enc cc_dec; do
        t0=$(now); $fn >/dev/null 2>&1; t1=$(now)
        echo $(( (t1 - t0) / 1000 )) >>"$work/t.$fn"
    done
done
m() { median <"$work/t.$1"; }
ccE=$(m cc_enc); ccD=$(m cc_dec)
for c in "encrypt 3DES/HAVAL:lv_enc_d:$ccE" "decrypt 3DES/HAVAL:lv_dec_d:$ccD" \
         "encrypt Twofish/SHA256:lv_enc_t:$ccE" "decrypt Twofish/SHA256:lv_dec_t:$ccD"; do
    name=${c%%:*}; rest=${c#*:}; fn=${rest%%:*}; peer=${rest#*:}
    ours=$(m "$fn")
    printf '%-34s %9s us %9s us %7.2f >= 1.00 (median wall time)\n' "$name" "$ours" "$peer" "$(echo "$peer / $ours" | bc -l)"
done
