# SPDX-License-Identifier: GPL-3.0-or-later
"""The algorithms of Debian's python3-botan (Botan 2), python3-cryptography (OpenSSL) and
hashlib, in the shapes the scripts in tests/gen/ use, with Lockvane's Triple DES key rule."""
import hashlib
import warnings

import botan2

warnings.simplefilter("ignore")  # python3-cryptography marks Blowfish and CAST5 deprecated
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes  # noqa: E402

OPENSSL = algorithms


def botan_hash(name):
    def run(data):
        h = botan2.HashFunction(name)
        h.update(data)
        return bytes(h.final())
    return run


def hashlib_hash(name):
    return lambda data: hashlib.new(name, data).digest()


def botan_block(name):
    """(key, block) -> E(block) under the Botan block cipher NAME."""
    def run(key, block):
        c = botan2.BlockCipher(name)
        c.set_key(key)
        return bytes(c.encrypt(block).raw)
    return run


def openssl_block(algorithm):
    """(key, block) -> E(block) under a python3-cryptography algorithm in ECB mode."""
    def run(key, block):
        enc = Cipher(algorithm(key), modes.ECB()).encryptor()
        return enc.update(block) + enc.finalize()
    return run


def rc4(key, data):
    """The standard RC4 keystream over data, from a fresh key."""
    c = botan2.SymmetricCipher("RC4", encrypt=True)
    c.set_key(key)
    c.start(b"")
    return bytes(c.finish(data))


def des3_key(key, bits):
    """The 24 bytes K1 K2 K3 of a Triple DES key of BITS: the key zero-filled to 24 bytes, and
    K3 = K1 up to 128 bits (two-key Triple DES)."""
    work = (key + bytes(24))[:24]
    return work[:16] + (work[:8] if bits <= 128 else work[16:24])
