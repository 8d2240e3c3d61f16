// SPDX-License-Identifier: GPL-3.0-or-later
// The code a Twofish component runs for independent blocks (ECB over a buffer, CBC decryption,
// the keystream of CTR), chosen when it is keyed from an ordered table (family "twofish").
//
// avx512vbmi-gfni: many blocks at once in AVX-512 registers: each register holds the same word
// of 16 blocks, and g() runs without memory lookups, its key-dependent byte S-boxes as byte permutes
// over registers and its MDS matrix as multiplications by constants done with the affine byte
// instruction. Two sets of registers run side by side, so a pass takes 32 blocks (then one set of
// 16). Used where blocks are independent: ECB over a buffer, CBC decryption, the keystream of CTR.
//
// Lookups gathered from the full 32-bit tables (8 or 16 lanes per instruction) were measured no
// faster than the portable interleaved code, so there is no gather path.
#pragma once

#include <cstdint>

#include "crypto/implementation.h"

struct TTwofishCode {
    // `subkeys` are K0..K39 and `sbox` the four 256-word tables of g, as the component holds them.
    // Each call does as many blocks as fill the entry's passes and returns how many it did: fewer
    // than 16 are left for the portable code. In and out may be the same buffer. Null: none.
    uint64_t (*EncryptBlocks)(const uint32_t* subkeys, const uint32_t (*sbox)[256], const uint8_t* in, uint8_t* out,
                              uint64_t n);
    uint64_t (*DecryptBlocks)(const uint32_t* subkeys, const uint32_t (*sbox)[256], const uint8_t* in, uint8_t* out,
                              uint64_t n);
};

const TImplementation<TTwofishCode>& ChooseTwofishImplementation();
TImplementationFamily TwofishImplementations();

#if defined(__x86_64__)
namespace twofish_avx512 {
uint64_t EncryptBlocks(const uint32_t* subkeys, const uint32_t (*sbox)[256], const uint8_t* in, uint8_t* out,
                       uint64_t n);
uint64_t DecryptBlocks(const uint32_t* subkeys, const uint32_t (*sbox)[256], const uint8_t* in, uint8_t* out,
                       uint64_t n);
}  // namespace twofish_avx512
#endif
