# SPDX-License-Identifier: GPL-3.0-or-later
"""Lockvane against an independent implementation of its authenticated format (reference.py):
the reference reads the committed vectors, then every cipher and hash pair at sizes around the
segment boundaries goes both ways (the reference writes and lockvane-cli reads; lockvane-cli
writes, also from standard input, and the reference reads). With --large, a file over 4 GiB goes
both ways as a stream through a temporary folder.

Usage: differential_test.py LOCKVANE_CLI VECTOR_DIR [--large]"""

import hashlib
import io
import os
import subprocess
import sys
import tempfile

import reference

SIZES = [0, 1, 15, 16, 17, 65535, 65536, 65537, 131072, 131073, 3 * 65536 + 4097]
PAIRS = [(c, h) for c in (1, 2, 3) for h in (1, 2)]
NAMES = {1: "Rijndael", 2: "Serpent", 3: "Twofish"}
HASH_NAMES = {1: "SHA256", 2: "SHA512"}
PASSPHRASE = "Gr\u00fc\u00dfe, caf\u00e9 \u2014 differential"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


def data(n, seed):
    out = bytearray()
    block = hashlib.sha512(seed.to_bytes(4, "big")).digest()
    while len(out) < n:
        out += block
        block = hashlib.sha512(block).digest()
    return bytes(out[:n])


def cli(args, **kw):
    return subprocess.run([CLI] + args, capture_output=True, **kw)


def vectors(vector_dir):
    ikms = reference.Ikm()
    with open(os.path.join(vector_dir, "vectors.txt")) as f:
        lines = [l.rstrip("\n").split("\t") for l in f if l.strip() and not l.startswith("#")]
    for name, pwfile, plainfile, verdict in lines:
        with open(os.path.join(vector_dir, pwfile), encoding="utf-8") as f:
            pw = f.read().rstrip("\n")
        try:
            with open(os.path.join(vector_dir, name), "rb") as f:
                out = b"".join(reference.read(f, pw, ikms))
            got = "ok"
        except reference.Refused as e:
            got = e.verdict
        check(got == verdict, "reference reads %s as %s, not %s" % (name, got, verdict))
        if got == "ok":
            with open(os.path.join(vector_dir, plainfile), "rb") as f:
                check(out == f.read(), "reference decrypts %s to its plaintext" % name)


def reference_writes(tmp, pwfile):
    for c, h in PAIRS:
        ikms = reference.Ikm()
        for n in SIZES:
            plain = data(n, n + 100 * c + h)
            path = os.path.join(tmp, "ref-%d-%d-%d.lkv" % (c, h, n))
            # Written in pieces of odd sizes, so the reference's own segmenting is exercised.
            pieces = [plain[i:i + 7777] for i in range(0, len(plain), 7777)]
            with open(path, "wb") as f:
                for part in reference.write(pieces, PASSPHRASE, c, h, ikms=ikms):
                    f.write(part)
            out = path + ".out"
            r = cli(["decrypt", "-p", pwfile, path, out])
            check(r.returncode == 0, "lockvane reads the reference's %s/%s %d: %s" % (c, h, n, r.stderr))
            if r.returncode == 0:
                with open(out, "rb") as f:
                    check(f.read() == plain, "lockvane decrypts the reference's %s/%s %d" % (c, h, n))


def lockvane_writes(tmp, pwfile):
    for c, h in PAIRS:
        folder = os.path.join(tmp, "lv-%d-%d" % (c, h))
        os.mkdir(folder)
        inputs = []
        for n in SIZES:
            path = os.path.join(folder, "plain-%d" % n)
            with open(path, "wb") as f:
                f.write(data(n, n + 1000 * c + h))
            inputs.append(path)
        os.mkdir(os.path.join(folder, "enc"))
        # One run of many files: one derivation, one Argon2 salt.
        r = cli(["encrypt", "--format", "authenticated", "--kdf", "light", "-c", NAMES[c], "-H", HASH_NAMES[h],
                 "-p", pwfile, "-t", os.path.join(folder, "enc")] + inputs)
        check(r.returncode == 0, "lockvane encrypts %s/%s: %s" % (c, h, r.stderr))
        ikms = reference.Ikm()
        for path, n in zip(inputs, SIZES):
            enc = os.path.join(folder, "enc", os.path.basename(path) + ".lkv")
            try:
                with open(enc, "rb") as f:
                    out = b"".join(reference.read(f, PASSPHRASE, ikms))
                with open(path, "rb") as f:
                    check(out == f.read(), "reference decrypts lockvane's %s/%s %d" % (c, h, n))
            except (reference.Refused, OSError) as e:
                check(False, "reference reads lockvane's %s/%s %d: %s" % (c, h, n, e))
        check(ikms.derivations == 1, "the run's files share one derivation (%d)" % ikms.derivations)
        # From standard input, delivered in small pieces by a pipe.
        plain = data(2 * 65536 + 3, c * 10 + h)
        p = subprocess.Popen([CLI, "encrypt", "--format", "authenticated", "--kdf", "light", "-c", NAMES[c], "-H",
                              HASH_NAMES[h], "-p", pwfile, "-", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        for i in range(0, len(plain), 1000):
            p.stdin.write(plain[i:i + 1000])
            p.stdin.flush()
        p.stdin.close()
        enc = p.stdout.read()
        check(p.wait() == 0, "lockvane encrypts standard input with %s/%s" % (c, h))
        try:
            check(b"".join(reference.read(io.BytesIO(enc), PASSPHRASE)) == plain,
                  "reference decrypts lockvane's stream %s/%s" % (c, h))
        except reference.Refused as e:
            check(False, "reference reads lockvane's stream %s/%s: %s" % (c, h, e))


def large(tmp, pwfile):
    total = 4 * 2**30 + 65536 * 3 + 12345  # over 4 GiB, so every 32-bit byte count overflows
    block = data(1 << 20, 7)

    def stream():
        done = 0
        i = 0
        while done < total:
            n = min(len(block), total - done)
            piece = i.to_bytes(8, "big") + block[8:n] if n >= 8 else block[:n]
            yield piece
            done += n
            i += 1

    want = hashlib.sha256()
    for piece in stream():
        want.update(piece)
    want = want.hexdigest()

    # Lockvane writes from standard input; the reference reads the file.
    enc = os.path.join(tmp, "large.lkv")
    with open(enc, "wb") as out:
        p = subprocess.Popen([CLI, "encrypt", "--format", "authenticated", "--kdf", "light", "-p", pwfile, "-", "-"],
                             stdin=subprocess.PIPE, stdout=out)
        for piece in stream():
            p.stdin.write(piece)
        p.stdin.close()
        check(p.wait() == 0, "lockvane encrypts over 4 GiB")
    got = hashlib.sha256()
    try:
        with open(enc, "rb") as f:
            for piece in reference.read(f, PASSPHRASE):
                got.update(piece)
        check(got.hexdigest() == want, "reference decrypts lockvane's file over 4 GiB")
    except reference.Refused as e:
        check(False, "reference reads lockvane's file over 4 GiB: %s" % e)
    os.unlink(enc)

    # The reference writes (Rijndael, SHA512); lockvane reads it from standard input.
    p = subprocess.Popen([CLI, "decrypt", "-p", pwfile, "-", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    import threading
    got = hashlib.sha256()

    def drain():
        for piece in iter(lambda: p.stdout.read(1 << 20), b""):
            got.update(piece)

    t = threading.Thread(target=drain)
    t.start()
    for part in reference.write(stream(), PASSPHRASE, 1, 2):
        p.stdin.write(part)
    p.stdin.close()
    t.join()
    check(p.wait() == 0, "lockvane decrypts the reference's stream over 4 GiB")
    check(got.hexdigest() == want, "lockvane's decryption over 4 GiB is the plaintext")


if __name__ == "__main__":
    CLI, VECTOR_DIR = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        pwfile = os.path.join(tmp, "pw")
        with open(pwfile, "w", encoding="utf-8") as f:
            f.write(PASSPHRASE + "\n")
        if "--large" in sys.argv:
            large(tmp, pwfile)
        else:
            vectors(VECTOR_DIR)
            reference_writes(tmp, pwfile)
            lockvane_writes(tmp, pwfile)
    print("%d failure(s)" % len(failures))
    sys.exit(1 if failures else 0)
