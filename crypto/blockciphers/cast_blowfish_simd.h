// CAST-128 and Blowfish on 64 blocks at once in AVX-512 registers. Both round functions look up
// four 8-to-32-bit S-boxes with the four bytes of a 32-bit value and combine the four words with
// additions, subtractions and XORs. Here each S-box is held as four tables of 256 bytes (one per
// byte of its words), and a lookup is two byte permutes over registers per table, on one
// register holding the same index byte of 64 blocks: 32 permutes give all four words of all four
// S-boxes for 64 blocks. The index bytes come out of the 32-bit values, and the looked-up bytes go
// back into words, by transposing bytes within 128-bit lanes, so the additions still work on
// whole words. Used where blocks are independent: ECB over a buffer, CBC decryption, the
// keystream of CTR.
//
// Lookups gathered from the 32-bit tables were measured slower than the scalar code on the
// processors that have these instructions, so there is no gather path.
#pragma once

#include <cstdint>

// Four S-boxes of 256 words as byte tables: t[s][k][i] is byte k (0 = least significant) of
// word i of S-box s.
struct alignas(64) TByteSlicedSBoxes {
    uint8_t t[4][4][256];
};

void SliceSBoxes(const uint32_t (*sbox)[256], TByteSlicedSBoxes& out);

// Whether the processor has what this code needs (AVX-512 with byte permutes, VBMI); false on
// other architectures and under LOCKVANE_CPU=portable or with avx512f / avx512vbmi switched off.
bool CastBlowfishSimdAvailable();

#if defined(__x86_64__)
namespace cast_blowfish_simd {

// Each call does whole passes of 64 blocks and returns how many blocks it did (a multiple of
// 64); the rest is left for the caller. In and out may be the same buffer.

// `keyData` is Km1..Km16 then Kr1..Kr16, `rounds` 12 or 16, as the CAST-128 component holds
// them; `sbox` is S1..S4 sliced into bytes.
uint64_t Cast128Blocks(bool decrypt, const uint32_t* keyData, uint32_t rounds, const TByteSlicedSBoxes& sbox,
                       const uint8_t* in, uint8_t* out, uint64_t n);
// `p` is the 18-word P-array, `sbox` the key's S-boxes sliced into bytes.
uint64_t BlowfishBlocks(bool decrypt, const uint32_t* p, const TByteSlicedSBoxes& sbox, const uint8_t* in,
                        uint8_t* out, uint64_t n);

}  // namespace cast_blowfish_simd
#endif
