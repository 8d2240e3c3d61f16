// SPDX-License-Identifier: GPL-3.0-or-later
// The code a Rijndael component runs, chosen when it is keyed from an ordered table (family
// "rijndael"): VAES on AVX-512 (four blocks per register), VAES on AVX2 (two), AES-NI (one), and
// the portable table rounds. The hardware entries keep many registers of blocks in flight for the
// calls whose blocks are independent (ECB over a buffer, CBC decryption). The round keys are the
// component's own rows (words 0..3 of each 32-byte row, in memory order), which is the form the
// instructions take; the decryption rows are those of the equivalent inverse cipher.
#pragma once

#include <cstdint>

#include "crypto/blockciphers/rijndael_keyschedule.h"
#include "crypto/implementation.h"

struct TRijndaelCode {
    using Row = rijndael_detail::Row;
    // Fills rk and drk (the same rows whichever entry builds them) and returns the round count.
    uint32_t (*ExpandKey)(const uint8_t* key, uint32_t len, Row* rk, Row* drk);
    void (*EncryptBlock)(const Row* rk, uint32_t rounds, const uint8_t* in, uint8_t* out);
    void (*DecryptBlock)(const Row* drk, uint32_t rounds, const uint8_t* in, uint8_t* out);
    // `n` independent blocks; in and out may be the same buffer. Null: one block at a time.
    void (*EncryptBlocks)(const Row* rk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n);
    void (*DecryptBlocks)(const Row* drk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n);
    // CBC over `n` whole blocks from the chaining value `cv`, which ends as the last ciphertext
    // block; in and out may be the same buffer. Null: the base class's CBC.
    void (*EncryptCbc)(const Row* rk, uint32_t rounds, uint8_t* cv, const uint8_t* in, uint8_t* out, uint64_t n);
    void (*DecryptCbc)(const Row* drk, uint32_t rounds, uint8_t* cv, const uint8_t* in, uint8_t* out, uint64_t n);
};

// The entry for this processor and LOCKVANE_CPU, and the whole table for the path tests.
const TImplementation<TRijndaelCode>& ChooseRijndaelImplementation();
TImplementationFamily RijndaelImplementations();

#if defined(__x86_64__)
// The entry points of each instruction-set file; only the table reaches them, and only on a
// processor that has what they use.
namespace rijndael_aesni {
using rijndael_detail::Row;
// The key expansion with the instructions' own S-box and InvMixColumns (no table lookups, so its
// timing does not depend on the key).
uint32_t ExpandKey(const uint8_t* key, uint32_t len, Row* rk, Row* drk);
void EncryptBlock(const Row* rk, uint32_t rounds, const uint8_t* in, uint8_t* out);
void DecryptBlock(const Row* drk, uint32_t rounds, const uint8_t* in, uint8_t* out);
void EncryptBlocks(const Row* rk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n);
void DecryptBlocks(const Row* drk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n);
void EncryptCbc(const Row* rk, uint32_t rounds, uint8_t* cv, const uint8_t* in, uint8_t* out, uint64_t n);
void DecryptCbc(const Row* drk, uint32_t rounds, uint8_t* cv, const uint8_t* in, uint8_t* out, uint64_t n);
}  // namespace rijndael_aesni

// VAES on 256-bit registers, then AES-NI for the last blocks.
namespace rijndael_vaes_avx2 {
using rijndael_detail::Row;
void EncryptBlocks(const Row* rk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n);
void DecryptBlocks(const Row* drk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n);
void DecryptCbc(const Row* drk, uint32_t rounds, uint8_t* cv, const uint8_t* in, uint8_t* out, uint64_t n);
}  // namespace rijndael_vaes_avx2

// VAES on 512-bit registers, then AES-NI for the last blocks.
namespace rijndael_vaes_avx512 {
using rijndael_detail::Row;
void EncryptBlocks(const Row* rk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n);
void DecryptBlocks(const Row* drk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n);
void DecryptCbc(const Row* drk, uint32_t rounds, uint8_t* cv, const uint8_t* in, uint8_t* out, uint64_t n);
}  // namespace rijndael_vaes_avx512
#endif
