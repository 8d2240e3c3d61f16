# SPDX-License-Identifier: GPL-3.0-or-later
"""An implementation of Lockvane's authenticated file format (version 2) written from its
description alone, for differential tests: Python's cryptography package for HKDF, HMAC and AES,
Botan (python3-botan) for Serpent and Twofish, argon2-cffi for Argon2id and unicodedata for NFC.
It shares no code with Lockvane."""

import hashlib
import hmac
import os
import struct
import unicodedata

import botan2
from argon2.low_level import Type, hash_secret_raw
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

MAGIC = bytes([0x89, 0x4C, 0x4B, 0x56, 0x0D, 0x0A, 0x1A, 0x0A])
SEGMENT = 65536
TAG = 32
STORED = SEGMENT + TAG
HEADER = 112
CIPHERS = {1: "AES-256", 2: "Serpent", 3: "Twofish"}
HASHES = {1: (hashes.SHA256, hashlib.sha256), 2: (hashes.SHA512, hashlib.sha512)}


class Refused(Exception):
    """A file the reader refuses; verdict is the word of vectors.txt."""

    def __init__(self, verdict, detail=""):
        super().__init__(verdict + (": " + detail if detail else ""))
        self.verdict = verdict


def passphrase_bytes(text):
    if not text:
        raise ValueError("empty passphrase")
    return unicodedata.normalize("NFC", text).encode("utf-8")


def hkdf(hash_id, ikm, salt, info, length):
    return HKDF(algorithm=HASHES[hash_id][0](), length=length, salt=salt or None, info=info).derive(ikm)


class BlockEncryptor:
    """E(K, X) over many blocks at once."""

    def __init__(self, cipher_id, key):
        self.key = key
        if cipher_id == 1:
            self._aes = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
            self._botan = None
        else:
            self._botan = botan2.BlockCipher(CIPHERS[cipher_id])
            self._botan.set_key(key)

    def encrypt(self, blocks):
        if self._botan is not None:
            return bytes(self._botan.encrypt(blocks))
        return self._aes.update(blocks)


def segment_iv(prefix, index, last):
    return prefix + struct.pack(">IB", index, 1 if last else 0) + b"\0\0\0\0"


def crypt(cipher_id, enc, iv, data):
    """Counter mode over one segment. A segment has at most 4,096 blocks from a counter of zero, so
    for AES a standard 128-bit counter mode gives the same blocks."""
    if cipher_id == 1:
        return Cipher(algorithms.AES(enc.key), modes.CTR(iv)).encryptor().update(data)
    return xor(data, keystream(enc, iv, len(data)))


def keystream(enc, iv, n):
    count = (n + 15) // 16
    head, ctr = iv[:12], struct.unpack(">I", iv[12:])[0]
    blocks = b"".join(head + struct.pack(">I", (ctr + j) & 0xFFFFFFFF) for j in range(count))
    return enc.encrypt(blocks)[:n] if count else b""


def xor(a, b):
    return (int.from_bytes(a, "little") ^ int.from_bytes(b, "little")).to_bytes(len(a), "little")


class Ikm:
    """Argon2id outputs already derived in this run, by (passphrase, salt, settings)."""

    def __init__(self):
        self._known = {}
        self.derivations = 0

    def get(self, pw, salt, m, t, p):
        key = (pw, salt, m, t, p)
        if key not in self._known:
            self.derivations += 1
            self._known[key] = hash_secret_raw(pw, salt, time_cost=t, memory_cost=m, parallelism=p,
                                               hash_len=32, type=Type.ID, version=19)
        return self._known[key]


def _key_check(hash_id, ikm, first40):
    kc = hkdf(hash_id, ikm, b"", b"lockvane 2 key check", 32)
    return hmac.new(kc, first40, HASHES[hash_id][1]).digest()[:32]


def write(plain_chunks, passphrase, cipher_id, hash_id, m=16 * 1024, t=1, p=1, ikms=None, argon_salt=None):
    """Yields the encrypted file in pieces; plain_chunks yields the plaintext in pieces of any size."""
    pw = passphrase_bytes(passphrase)
    ikms = ikms or Ikm()
    argon_salt = argon_salt or os.urandom(16)
    pre = MAGIC + bytes([2, cipher_id, hash_id, 1, 1, p, 16, 0]) + struct.pack(">II", m, t) + argon_salt
    ikm = ikms.get(pw, argon_salt, m, t, p)
    pre += _key_check(hash_id, ikm, pre)
    stream_salt, prefix = os.urandom(32), os.urandom(7)
    okm = hkdf(hash_id, ikm, stream_salt, pre, 64)
    enc, mac_key = BlockEncryptor(cipher_id, okm[:32]), okm[32:]
    yield pre + bytes([40]) + stream_salt + prefix

    buf, index = b"", 0
    chunks = iter(plain_chunks)
    ended = False
    while True:
        while len(buf) <= SEGMENT and not ended:
            try:
                buf += next(chunks)
            except StopIteration:
                ended = True
        last = ended and len(buf) <= SEGMENT
        seg, buf = buf[:SEGMENT], buf[SEGMENT:]
        iv = segment_iv(prefix, index, last)
        c = crypt(cipher_id, enc, iv, seg)
        yield c + hmac.new(mac_key, iv + c, HASHES[hash_id][1]).digest()[:TAG]
        index += 1
        if last:
            return


def read(stream, passphrase, ikms=None, memory_limit_kib=4 << 20):
    """Yields the plaintext of an encrypted file read from a binary stream, segment by segment,
    each only after its tag verified; raises Refused in the document's order."""
    head = stream.read(144)
    if head[:8] != MAGIC:
        raise Refused("not-this-format")
    if len(head) < 144:
        raise Refused("cut-short")
    version, cid, hid, form, kdf, p, exp, flags = head[8:16]
    m, t = struct.unpack(">II", head[16:24])
    if version != 2:
        raise Refused("newer-version" if version > 2 else "unsupported")
    if cid not in CIPHERS or hid not in HASHES or form != 1 or kdf != 1 or exp != 16 or flags != 0 or head[72] != 40:
        raise Refused("unsupported")
    if not (1 <= p <= 16 and 1 <= t <= 64 and 8 * p <= m):
        raise Refused("damaged-header")
    if m > memory_limit_kib:
        raise Refused("too-much-memory")
    ikms = ikms or Ikm()
    ikm = ikms.get(passphrase_bytes(passphrase), head[24:40], m, t, p)
    if not hmac.compare_digest(_key_check(hid, ikm, head[:40]), head[40:72]):
        raise Refused("wrong-passphrase")
    okm = hkdf(hid, ikm, head[73:105], head[:72], 64)
    enc, mac_key, prefix = BlockEncryptor(cid, okm[:32]), okm[32:], head[105:112]
    pending = head[112:] + stream.read(STORED - 32)
    index = 0
    while True:
        nxt = stream.read(STORED)
        last = not nxt
        if len(pending) < TAG:
            raise Refused("cut-short")
        c, tag = pending[:-TAG], pending[-TAG:]
        iv = segment_iv(prefix, index, last)
        if not hmac.compare_digest(hmac.new(mac_key, iv + c, HASHES[hid][1]).digest()[:TAG], tag):
            raise Refused("damaged")
        yield crypt(cid, enc, iv, c)
        if last:
            return
        pending, index = nxt, index + 1
