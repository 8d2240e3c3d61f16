#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the legacy-format sample files in tests/legacy/ without any of Lockvane's code.

Each sample is a plaintext and the file Lockvane's encrypt makes of it, computed here from the
format's description with Debian's python3-botan (Botan 2) and python3-cryptography:

  file   = salt (8 bytes) || IV (one cipher block; none for RC4) || ciphertext
  digest = Hash(salt || passphrase bytes)
  key    = the first min(cipher's largest key, digest size) bits of the digest
  block ciphers: CBC over the whole blocks, and a tail of r < one block bytes XORed with the first
  r bytes of E(last chaining value), so the ciphertext is as long as the plaintext
  RC4: the standard keystream (every sample is shorter than one 8 MiB chunk)

Salt, IV and plaintext come from SHA-256 over fixed labels, so running this again writes the same
bytes. It writes NAME.plain and NAME.enc per sample and samples.txt, which lists them as
NAME <TAB> cipher <TAB> hash <TAB> passphrase (the names Lockvane's lists show).

Usage: PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 tests/gen/make_legacy_samples.py tests/legacy
"""
import functools
import hashlib
import os
import sys

from independent import OPENSSL, botan_block, botan_hash, des3_key, openssl_block, rc4


def stream(label, n):
    """n bytes of SHA-256 in counter mode over a label: fixed, and unrelated to the samples' keys."""
    out = b""
    counter = 0
    while len(out) < n:
        out += hashlib.sha256(f"{label}/{counter}".encode()).digest()
        counter += 1
    return out[:n]


def block_cipher(run):
    """A maker of one-block encryption under a key, from a (key, block) function."""
    return lambda key: functools.partial(run, key)


def triple_des(key):
    # Keys shorter than three DES keys: K3 = K1 for 128 bits; a 160-bit key fills the missing
    # bytes of K3 with zeros.
    return block_cipher(botan_block("TripleDES"))(des3_key(key, len(key) * 8))


def cbc_stream_tail(encrypt_block, block, iv, plain):
    cv = iv
    out = bytearray()
    whole = len(plain) - len(plain) % block
    for i in range(0, whole, block):
        cv = encrypt_block(bytes(a ^ b for a, b in zip(plain[i:i + block], cv)))
        out += cv
    tail = plain[whole:]
    if tail:
        cv = encrypt_block(cv)
        out += bytes(a ^ b for a, b in zip(tail, cv))
    return bytes(out)


# name, cipher (list name, largest key in bits, block in bytes or 0, cipher maker),
# hash (list name, digest function), passphrase, plaintext length
CIPHERS = {
    "Rijndael": (256, 16, block_cipher(openssl_block(OPENSSL.AES))),
    "Twofish": (256, 16, block_cipher(botan_block("Twofish"))),
    "Serpent": (256, 16, block_cipher(botan_block("Serpent"))),
    "Blowfish": (448, 8, block_cipher(botan_block("Blowfish"))),
    "Cast128": (128, 8, block_cipher(botan_block("CAST-128"))),
    "DES": (64, 8, block_cipher(botan_block("DES"))),
    "3DES": (192, 8, triple_des),
    "RC4": (2048, 0, None),
}
HASHES = {
    "SHA256": lambda d: hashlib.sha256(d).digest(),
    "SHA512": botan_hash("SHA-512"),
    "SHA384": botan_hash("SHA-384"),
    "SHA1": botan_hash("SHA-1"),
    "MD5": botan_hash("MD5"),
    "MD4": botan_hash("MD4"),
    "RipeMD-160": botan_hash("RIPEMD-160"),
    "Tiger": botan_hash("Tiger"),
}
SAMPLES = [
    ("rijndael-sha256", "Rijndael", "SHA256", "correct horse battery staple", 1000),
    ("rijndael-md5-empty", "Rijndael", "MD5", "nothing inside", 0),
    ("twofish-sha512", "Twofish", "SHA512", "Twofish over SHA-512", 4099),
    ("serpent-md5", "Serpent", "MD5", "serpent", 31),
    ("blowfish-tiger", "Blowfish", "Tiger", "a 192-bit key from Tiger", 4101),
    ("cast128-ripemd160", "Cast128", "RipeMD-160", "cast away", 77),
    ("des-sha1-tail-only", "DES", "SHA1", "short", 5),
    ("3des-md4", "3DES", "MD4", "two keys", 64),
    ("3des-sha1", "3DES", "SHA1", "two keys and a half", 203),
    ("rc4-sha384", "RC4", "SHA384", "stream of bytes", 300),
]


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    index = ["# NAME\tcipher\thash\tpassphrase: NAME.enc decrypts to NAME.plain "
             "(made by tests/gen/make_legacy_samples.py)"]
    for name, cipher, hash_name, passphrase, length in SAMPLES:
        max_key, block, maker = CIPHERS[cipher]
        plain = stream(f"lockvane legacy sample {name} plaintext", length)
        salt = stream(f"lockvane legacy sample {name} salt", 8)
        iv = stream(f"lockvane legacy sample {name} iv", block)
        digest = HASHES[hash_name](salt + passphrase.encode("ascii"))
        key = digest[:min(max_key, len(digest) * 8) // 8]
        if block:
            body = cbc_stream_tail(maker(key), block, iv, plain)
        else:
            body = rc4(key, plain)
        with open(os.path.join(folder, name + ".plain"), "wb") as f:
            f.write(plain)
        with open(os.path.join(folder, name + ".enc"), "wb") as f:
            f.write(salt + iv + body)
        index.append(f"{name}\t{cipher}\t{hash_name}\t{passphrase}")
    with open(os.path.join(folder, "samples.txt"), "w") as f:
        f.write("\n".join(index) + "\n")


if __name__ == "__main__":
    main()
