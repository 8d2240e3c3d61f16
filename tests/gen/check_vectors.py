#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Re-checks the known-answer files in tests/vectors/ with libraries that share no code with ours.

Every line an independent library can compute is recomputed, after Lockvane's key rule for the
cipher (the first lines of each file state it), and must agree with every such library:

  Rijndael, Twofish   keys zero-extended to the next of 128/192/256 bits
  Serpent             keys below 256 bits extended with a single 1 bit, then zeros
  Blowfish, DES, RC4  the key as it is
  Cast128             RFC 2144 (short keys zero-filled, 12 rounds up to 80 bits)
  3DES                K1, K2 from the key; K3 = K1 up to 128 bits, else key bytes 16..23 of the
                      key zero-filled to 24 bytes
  hashes, Base64      as published

Libraries: Debian's python3-botan (Botan 2), python3-cryptography (OpenSSL), Python's hashlib
and base64. Lines no library can compute are counted as such: RC2 (its effective key length is
fixed at 1024 bits), TEA, ICE, Thin ICE, ICE-2, RIPEMD-128, Lockvane's HAVAL (its padding byte
differs from the published one), keys whose length is not a whole number of bytes, and the
iterated CAST-128 test; the vector tests and the differential tests against libgcrypt, nettle,
OpenSSL and Crypto++ hold those.

Usage: /usr/bin/python3 tests/gen/check_vectors.py [FILE.vec...]   (default: every file)
Exit status 0 when no computed line disagrees, 1 otherwise.
"""
import base64
import glob
import os
import sys

from independent import OPENSSL, botan_block, botan_hash, des3_key, hashlib_hash, openssl_block, rc4


def zero_extended(sizes):
    def rule(key, bits):
        for size in sizes:
            if len(key) <= size:
                return key + bytes(size - len(key))
        return None
    return rule


def serpent_key(key, bits):
    return key if len(key) == 32 else key + b"\x01" + bytes(31 - len(key))


def same(key, bits):
    return key


# name in the files -> (key rule, [(library, function, accepted key lengths in bytes)])
CIPHERS = {
    "Rijndael": (zero_extended([16, 24, 32]), [
        ("Botan", lambda k, p: botan_block(f"AES-{len(k) * 8}")(k, p), range(16, 33, 8)),
        ("OpenSSL", openssl_block(OPENSSL.AES), range(16, 33, 8))]),
    "Twofish": (zero_extended([16, 24, 32]), [("Botan", botan_block("Twofish"), range(16, 33, 8))]),
    "Serpent": (serpent_key, [("Botan", botan_block("Serpent"), [32])]),
    "Blowfish": (same, [("Botan", botan_block("Blowfish"), range(1, 57)),
                        ("OpenSSL", openssl_block(OPENSSL.Blowfish), range(4, 57))]),
    "Cast128": (same, [("Botan", botan_block("CAST-128"), range(11, 17)),
                       ("OpenSSL", openssl_block(OPENSSL.CAST5), range(5, 17))]),
    "DES": (same, [("Botan", botan_block("DES"), [8])]),
    "3DES": (des3_key, [("Botan", botan_block("TripleDES"), [24]),
                        ("OpenSSL", openssl_block(OPENSSL.TripleDES), [24])]),
    "RC4": (same, [("Botan", rc4, range(1, 257))]),
}


HASHES = {
    "MD4": [("Botan", botan_hash("MD4"))],
    "MD5": [("Botan", botan_hash("MD5")), ("hashlib", hashlib_hash("md5"))],
    "RipeMD-160": [("Botan", botan_hash("RIPEMD-160"))],
    "SHA1": [("Botan", botan_hash("SHA-1")), ("hashlib", hashlib_hash("sha1"))],
    "SHA256": [("Botan", botan_hash("SHA-256")), ("hashlib", hashlib_hash("sha256"))],
    "SHA384": [("Botan", botan_hash("SHA-384")), ("hashlib", hashlib_hash("sha384"))],
    "SHA512": [("Botan", botan_hash("SHA-512")), ("hashlib", hashlib_hash("sha512"))],
    "Tiger": [("Botan", botan_hash("Tiger"))],
}


def fields(line):
    parts = [p.strip() for p in line.split("|")]
    out = {}
    for p in parts[1:]:
        key, _, value = p.partition("=")
        out[key] = value
    return parts[0], out


def message(f):
    if "repeat" in f:
        count, _, unit = f["repeat"].partition(":")
        return bytes.fromhex(unit) * int(count)
    return bytes.fromhex(f["msg"])


def base64_groups(text):
    out = b""
    for i in range(0, len(text) - len(text) % 4, 4):
        out += base64.b64decode(text[i:i + 4])
    return out


def check_line(name, f):
    """[(library, agrees)] for the libraries that compute the line; empty when none does."""
    if name in CIPHERS and "key" in f:
        bits = int(f["keybits"])
        key = bytes.fromhex(f["key"])
        if bits % 8 or len(key) != bits // 8:
            return []
        rule, libraries = CIPHERS[name]
        runkey = rule(key, bits)
        pt, ct = bytes.fromhex(f["pt"]), bytes.fromhex(f["ct"])
        return [(lib, run(runkey, pt) == ct) for lib, run, lengths in libraries if runkey and len(runkey) in lengths]
    if name in HASHES:
        data, digest = message(f), bytes.fromhex(f["digest"])
        return [(lib, run(data) == digest) for lib, run in HASHES[name]]
    if name == "Base64":
        if "bytes" in f:
            raw = bytes.fromhex(f["bytes"])
            return [("base64", base64.b64encode(raw).decode() == f["text"] and base64_groups(f["text"]) == raw)]
        return [("base64", base64_groups(f["text"]) == bytes.fromhex(f["decoded"]))]
    return []


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    files = sys.argv[1:] or sorted(glob.glob(os.path.join(here, "..", "vectors", "*.vec")))
    failed = 0
    for path in files:
        computed = not_computed = 0
        with open(path) as f:
            for number, line in enumerate(f, 1):
                line = line.strip()
                if not line or line.startswith("#"):
                    continue
                name, values = fields(line)
                results = check_line(name, values)
                if not results:
                    not_computed += 1
                    continue
                computed += 1
                for lib, agrees in results:
                    if not agrees:
                        failed += 1
                        print(f"{path}:{number}: {lib} disagrees: {line}")
        print(f"{os.path.basename(path)}: {computed} lines recomputed, {not_computed} no library computes")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
