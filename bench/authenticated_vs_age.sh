#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process comparison of authenticated files with age (ChaCha20-Poly1305, X25519 recipient,
# so without a passphrase KDF) on the same files, interleaved run by run, so that every ratio
# comes from one session on this (shared, noisy) machine; and the key stretching presets on their
# own: time and peak memory of each.
#
#   bench/authenticated_vs_age.sh [-d DIR] [-s MIB] [-n RUNS] [CLI]
#
# Each authenticated case runs with the light preset; its payload figure is the whole process
# less the median time of the same preset on an empty file (the KDF and start-up), so that the
# ratio to age compares the data paths. The whole-process ratio with the default preset is
# printed too.
set -euo pipefail

dir=/dev/shm
mib=512
runs=5
while getopts "d:s:n:" o; do
  case $o in
    d) dir=$OPTARG ;;
    s) mib=$OPTARG ;;
    n) runs=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
cli=${1:-$(dirname "$0")/../build/lockvane-cli}
cli=$(realpath "$cli")
for tool in age age-keygen /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d "$dir/lockvane-auth-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
results=$work/results
: >"$results"

echo "preparing ${mib} MiB in $dir ..." >&2
head -c $((mib << 20)) /dev/urandom >big
: >empty
echo 'correct horse battery staple' >pw
age-keygen -o age.key 2>/dev/null
recipient=$(age-keygen -y age.key)

measure() {
  local name=$1
  shift
  /usr/bin/time -f "$name %e %U %S %M" -a -o "$results" "$@" >/dev/null 2>&1 || {
    echo "$name failed: $*" >&2
    exit 1
  }
}

ciphers=(Rijndael Serpent Twofish)
for c in "${ciphers[@]}"; do
  "$cli" encrypt -f --format authenticated --kdf light -c "$c" -H SHA256 -p pw big "in.$c.lkv"
done
"$cli" encrypt -f --format authenticated -c Rijndael -H SHA256 -p pw big in.default.lkv
age -r "$recipient" -o in.age big

for ((r = 1; r <= runs; r++)); do
  echo "run $r of $runs" >&2
  rm -f out
  measure enc.age age -r "$recipient" -o out big
  rm -f out
  measure dec.age age -d -i age.key -o out in.age
  for c in "${ciphers[@]}"; do
    rm -f out
    measure "enc.$c" "$cli" encrypt --format authenticated --kdf light -c "$c" -H SHA256 -p pw big out
    rm -f out
    measure "dec.$c" "$cli" decrypt -p pw "in.$c.lkv" out
  done
  rm -f out
  measure enc.default "$cli" encrypt --format authenticated -c Rijndael -H SHA256 -p pw big out
  rm -f out
  measure dec.default "$cli" decrypt -p pw in.default.lkv out
  for k in light standard strong; do
    rm -f out
    measure "kdf.$k" "$cli" encrypt --format authenticated --kdf "$k" -p pw empty out
  done
done
rm -f out

python3 - "$results" "$mib" "$(nproc)" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) == 5 and f[1][0].isdigit():
        rows.setdefault(f[0], []).append((float(f[1]), float(f[2]) + float(f[3]), int(f[4])))
mib = int(sys.argv[2])
def med(name, i=0): return statistics.median(r[i] for r in rows[name])
def spread(name): return min(r[0] for r in rows[name]), max(r[0] for r in rows[name])
print(f"{'case':<16}{'wall s':>9}{'(min..max)':>16}{'cpu s':>9}{'MB/s':>9}{'maxrss MiB':>12}")
for name in rows:
    lo, hi = spread(name)
    mbs = mib * 1.048576 / med(name) if not name.startswith("kdf") else 0
    print(f"{name:<16}{med(name):9.3f}{f'({lo:.2f}..{hi:.2f})':>16}{med(name,1):9.3f}{mbs:9.0f}{med(name,2)/1024:12.1f}")
kdf = med("kdf.light")
print(f"\nratios: speed of lockvane over age (medians of wall time); payload = whole process less the light"
      f" preset on an empty file ({kdf:.3f} s)")
for c, target in (("Rijndael", 2.0), ("Serpent", 1.0), ("Twofish", 1.0)):
    for d in ("enc", "dec"):
        whole = med(f"{d}.age") / med(f"{d}.{c}")
        payload = med(f"{d}.age") / max(med(f"{d}.{c}") - kdf, 1e-3)
        print(f"  {d} {c:<9}/SHA256 payload {payload:5.2f}x  whole process (light) {whole:5.2f}x   (target >= {target}x)")
for d in ("enc", "dec"):
    print(f"  {d} Rijndael/SHA256 whole process with the standard preset {med(f'{d}.age') / med(f'{d}.default'):5.2f}x")
print("\nkey stretching presets (Argon2id, 4 lanes; empty file, whole process):")
for k, m in (("light", 64), ("standard", 256), ("strong", 1024)):
    print(f"  {k:<9} {m:5d} MiB  {med(f'kdf.{k}'):6.3f} s  cpu {med(f'kdf.{k}',1):6.3f} s  peak RSS {med(f'kdf.{k}',2)/1024:7.1f} MiB")
PY
