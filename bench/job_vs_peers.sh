#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process comparison of the file job with its peers on the same files, interleaved run by
# run, so that every ratio comes from one session on this (shared, noisy) machine.
#
#   bench/job_vs_peers.sh [-d DIR] [-s MIB] [-n RUNS] [-g SPARSE_GIB] [CLI]
#
# Prints, for each case, the median wall time and CPU time (user + system) with the spread
# (min..max) over the runs, and the ratios that the targets name: the job against age, gpg and
# openssl (AES-256), each job against the raw cipher on the same data, the raw cipher's decryption
# against openssl enc -d, decryption on all cores against one core (taskset), peak resident memory at 1 MiB, SIZE and 6 GiB (sparse input), and the
# process time of a 4 KiB file.
set -euo pipefail

dir=/dev/shm
mib=512
gib=6
runs=5
while getopts "d:s:n:g:" o; do
  case $o in
    d) dir=$OPTARG ;;
    s) mib=$OPTARG ;;
    n) runs=$OPTARG ;;
    g) gib=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
cli=${1:-$(dirname "$0")/../build/lockvane-cli}
cli=$(realpath "$cli")
for tool in age age-keygen gpg openssl taskset /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d "$dir/lockvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
export GNUPGHOME=$work/gnupg
mkdir -m 700 "$GNUPGHOME"
results=$work/results
: >"$results"

echo "preparing ${mib} MiB in $dir ..." >&2
head -c $((mib << 20)) /dev/urandom >big
head -c 4096 /dev/urandom >small
head -c $((1 << 20)) /dev/urandom >mib1
truncate -s "${gib}G" sparse6g
echo 'correct horse battery staple' >pw
age-keygen -o age.key 2>/dev/null
recipient=$(age-keygen -y age.key)
key=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')
iv=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
gpgopts=(--batch --yes --quiet --pinentry-mode loopback --passphrase-file pw)

# measure NAME COMMAND...: one run, appended as "NAME wall cpu maxrss_kib".
measure() {
  local name=$1
  shift
  /usr/bin/time -f "$name %e %U %S %M" -a -o "$results" "$@" >/dev/null 2>&1 || {
    echo "$name failed: $*" >&2
    exit 1
  }
}

# The encrypted inputs for the decryption cases, made once.
"$cli" encrypt -f -c Rijndael -H SHA256 -p pw big lv.aes
for c in 3DES Serpent RC4; do "$cli" encrypt -f -c "$c" -H SHA256 -p pw big "lv.$c"; done
age -r "$recipient" -o age.enc big
gpg "${gpgopts[@]}" -c --cipher-algo AES256 --compress-algo none -o gpg.enc big
openssl enc -aes-256-cbc -pbkdf2 -pass file:pw -in big -out ossl.enc
"$cli" cipher -f -c Rijndael -k "$key" --iv "$iv" big raw.aes
"$cli" cipher -f -c RC4 -k "$key" big raw.rc4
"$cli" cipher -f -c 3DES -k "${key:0:48}" --iv "${iv:0:16}" big raw.3des

for ((r = 1; r <= runs; r++)); do
  echo "run $r of $runs" >&2
  measure enc.lockvane "$cli" encrypt -f -c Rijndael -H SHA256 -p pw big out
  measure enc.age age -r "$recipient" -o out big
  measure enc.gpg gpg "${gpgopts[@]}" -c --cipher-algo AES256 --compress-algo none -o out big
  measure enc.openssl openssl enc -aes-256-cbc -pbkdf2 -pass file:pw -in big -out out
  measure dec.lockvane "$cli" decrypt --anyway -f -c Rijndael -H SHA256 -p pw lv.aes out
  measure dec.age age -d -i age.key -o out age.enc
  measure dec.gpg gpg "${gpgopts[@]}" -d -o out gpg.enc
  measure dec.openssl openssl enc -d -aes-256-cbc -pbkdf2 -pass file:pw -in ossl.enc -out out
  # Each job against the raw cipher over the same bytes.
  measure job.Rijndael.enc "$cli" encrypt -f -c Rijndael -H SHA256 -p pw big out
  measure raw.Rijndael.enc "$cli" cipher -f -c Rijndael -k "$key" --iv "$iv" big out
  measure job.Rijndael.dec "$cli" decrypt --anyway -f -c Rijndael -H SHA256 -p pw lv.aes out
  measure raw.Rijndael.dec "$cli" cipher -f -d -c Rijndael -k "$key" --iv "$iv" raw.aes out
  measure raw.openssl.dec openssl enc -d -aes-256-cbc -K "$key" -iv "$iv" -nopad -in raw.aes -out out
  measure job.RC4.enc "$cli" encrypt -f -c RC4 -H SHA256 -p pw big out
  measure raw.RC4.enc "$cli" cipher -f -c RC4 -k "$key" big out
  measure job.3DES.enc "$cli" encrypt -f -c 3DES -H SHA256 -p pw big out
  measure raw.3DES.enc "$cli" cipher -f -c 3DES -k "${key:0:48}" --iv "${iv:0:16}" big out
  measure job.3DES.dec "$cli" decrypt --anyway -f -c 3DES -H SHA256 -p pw lv.3DES out
  measure raw.3DES.dec "$cli" cipher -f -d -c 3DES -k "${key:0:48}" --iv "${iv:0:16}" raw.3des out
  # Decryption of ciphers slower than the disk, on every core the process may use and on one
  # (bench/multicore_decrypt_bench.sh compares N cores with N processes).
  for c in 3DES Serpent; do
    measure "coresall.$c" "$cli" decrypt --anyway -f -c "$c" -H SHA256 -p pw "lv.$c" out
    measure "cores1.$c" taskset -c 0 "$cli" decrypt --anyway -f -c "$c" -H SHA256 -p pw "lv.$c" out
  done
  # Memory at three sizes, and the cost of a small file.
  measure rss.1MiB "$cli" encrypt -f -c Rijndael -H SHA256 -p pw mib1 out
  measure rss.6GiB "$cli" encrypt -f -c Rijndael -H SHA256 -p pw sparse6g /dev/null
  measure rss.6GiB.RC4 "$cli" encrypt -f -c RC4 -H SHA256 -p pw sparse6g /dev/null
  measure small.lockvane "$cli" encrypt -f -c Rijndael -H SHA256 -p pw small out
  measure small.age age -r "$recipient" -o out small
done

# The serial limit of CBC encryption on this processor: the peer's AES-NI CBC encryption.
openssl speed -elapsed -seconds 2 -bytes 16384 -evp aes-256-cbc 2>/dev/null | tail -1 >"$work/cbc-limit"

python3 - "$results" "$mib" "$work/cbc-limit" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) == 5 and f[1][0].isdigit():
        rows.setdefault(f[0], []).append((float(f[1]), float(f[2]) + float(f[3]), int(f[4])))
mib = int(sys.argv[2])
def med(name, i): return statistics.median(r[i] for r in rows[name])
def spread(name, i): return min(r[i] for r in rows[name]), max(r[i] for r in rows[name])
print(f"{'case':<20}{'wall s':>9}{'(min..max)':>16}{'cpu s':>9}{'MB/s':>9}{'maxrss MiB':>12}")
for name in rows:
    lo, hi = spread(name, 0)
    print(f"{name:<20}{med(name,0):9.3f}{f'({lo:.2f}..{hi:.2f})':>16}{med(name,1):9.3f}"
          f"{mib*1.048576/med(name,0) if med(name,0) else 0:9.0f}{med(name,2)/1024:12.1f}")
def ratio(a, b, i=0): return med(b, i) / med(a, i)
print("\nratios (speed of the first over the second; medians of wall time)")
for peer, target in (("age", 1.0), ("gpg", 2.0), ("openssl", 2.0)):
    for d in ("enc", "dec"):
        t = target if d == "enc" else 2.0
        print(f"  {d} lockvane / {peer:<8} {ratio(f'{d}.lockvane', f'{d}.{peer}'):6.2f}x   (target >= {t}x)")
for c, d in (("Rijndael", "enc"), ("Rijndael", "dec"), ("RC4", "enc"), ("3DES", "enc"), ("3DES", "dec")):
    print(f"  job / raw cipher {c} {d:<4} {ratio(f'job.{c}.{d}', f'raw.{c}.{d}'):6.2f}x   (target >= 0.95x)")
print(f"  cipher -d / openssl enc -d (AES-256-CBC, raw) {ratio('raw.Rijndael.dec', 'raw.openssl.dec'):6.2f}x   (target >= 1.0x)")
for c in ("3DES", "Serpent"):
    print(f"  decrypt all cores / 1 core {c:<8} {ratio(f'coresall.{c}', f'cores1.{c}'):6.2f}x   (target >= 1.6x)")
print(f"  4 KiB file cpu time lockvane / age: {med('small.lockvane',1)*1000:.0f} ms / {med('small.age',1)*1000:.0f} ms")
for n in ("rss.1MiB", "enc.lockvane", "dec.lockvane", "rss.6GiB", "rss.6GiB.RC4"):
    print(f"  peak RSS {n:<14} {med(n,2)/1024:6.1f} MiB   (target < 32 MiB)")
limit = open(sys.argv[3]).read().split()
if limit:
    kbs = float(limit[-1].rstrip('k'))
    print(f"  AES-256-CBC encryption limit here (openssl, AES-NI, 16 KiB): {kbs/1000:.0f} MB/s;"
          f" job encrypt reaches {mib*1.048576/med('enc.lockvane',0)/(kbs/1000):.2f} of it")
PY
