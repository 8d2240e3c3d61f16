// SPDX-License-Identifier: GPL-3.0-or-later
// 64 blocks in the byte lanes of AVX-512 registers, for the ciphers that look up their tables
// with byte permutations (AVX-512 VBMI) where the processor has them: the moves between 32-bit
// lanes (one word per block, 16 blocks per register) and byte lanes (one byte of a word per
// register, 64 blocks), and the Feistel rounds of CAST-128 and Blowfish on them. Only the
// AVX-512 sources include this (before their target region); every function here carries the
// target attribute of those instructions and has internal linkage, so it is compiled for them
// alone. Callers reach that code through their family's table, chosen from the processor's
// features at run time.
#pragma once

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

#include "crypto/blockciphers/sliced_sboxes.h"

#define BYTE_LANES_FEATURES "avx512f,avx512bw,avx512vbmi"
#define BYTE_LANES_TARGET __attribute__((target(BYTE_LANES_FEATURES)))

// GCC 12's AVX-512 intrinsics pass an undefined register as the unused merge source of their
// unmasked forms and then warn that it may be used uninitialised; the pragmas go around all
// code that inlines them.
#if defined(__clang__)
#define BYTE_LANES_BEGIN
#define BYTE_LANES_END
#else
#define BYTE_LANES_BEGIN                                                                 \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wuninitialized\"") \
        _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#define BYTE_LANES_END _Pragma("GCC diagnostic pop")
#endif

BYTE_LANES_BEGIN

namespace {
namespace bytelanes {

// The 4x4 exchange of 128-bit lanes between four registers; it is its own inverse.
BYTE_LANES_TARGET inline void ExchangeLanes(__m512i (&v)[4]) {
    const __m512i t0 = _mm512_shuffle_i64x2(v[0], v[1], 0x44), t1 = _mm512_shuffle_i64x2(v[0], v[1], 0xEE);
    const __m512i t2 = _mm512_shuffle_i64x2(v[2], v[3], 0x44), t3 = _mm512_shuffle_i64x2(v[2], v[3], 0xEE);
    v[0] = _mm512_shuffle_i64x2(t0, t2, 0x88);
    v[1] = _mm512_shuffle_i64x2(t0, t2, 0xDD);
    v[2] = _mm512_shuffle_i64x2(t1, t3, 0x88);
    v[3] = _mm512_shuffle_i64x2(t1, t3, 0xDD);
}

// Four registers of 16 words each (word i of register k belongs to block 16k + i) into four
// registers of bytes: register j holds byte j (0 the least significant) of the 64 words, in
// block order.
BYTE_LANES_TARGET inline void SliceBytes(__m512i (&v)[4]) {
    alignas(64) static constexpr uint8_t kGroup[64] = {0, 4, 8,  12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60,
                                                       1, 5, 9,  13, 17, 21, 25, 29, 33, 37, 41, 45, 49, 53, 57, 61,
                                                       2, 6, 10, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 54, 58, 62,
                                                       3, 7, 11, 15, 19, 23, 27, 31, 35, 39, 43, 47, 51, 55, 59, 63};
    const __m512i group = _mm512_load_si512(kGroup);
    for (__m512i& x : v)
        x = _mm512_permutexvar_epi8(group, x);
    ExchangeLanes(v);
}

// The way back from SliceBytes.
BYTE_LANES_TARGET inline void UnsliceBytes(__m512i (&v)[4]) {
    alignas(64) static constexpr uint8_t kUngroup[64] = {
        0,  16, 32, 48, 1,  17, 33, 49, 2,  18, 34, 50, 3,  19, 35, 51, 4,  20, 36, 52, 5,  21,
        37, 53, 6,  22, 38, 54, 7,  23, 39, 55, 8,  24, 40, 56, 9,  25, 41, 57, 10, 26, 42, 58,
        11, 27, 43, 59, 12, 28, 44, 60, 13, 29, 45, 61, 14, 30, 46, 62, 15, 31, 47, 63};
    ExchangeLanes(v);
    const __m512i ungroup = _mm512_load_si512(kUngroup);
    for (__m512i& x : v)
        x = _mm512_permutexvar_epi8(ungroup, x);
}

// As SliceBytes and UnsliceBytes, but without moving anything across 128-bit lanes, which makes
// them several times cheaper: byte m of a 128-bit lane of register j is byte j of word m % 4 of
// register m / 4 in the same lane, so the 64 bytes of a register are not in block order. For
// code that looks bytes up and turns the results straight back into words, many times per block.
BYTE_LANES_TARGET inline void SliceBytesWithinLanes(__m512i (&v)[4]) {
    // Word k of each lane gathers byte k of the lane's four words, then a 4 x 4 transposition of
    // words per lane.
    const __m512i gather = _mm512_set4_epi32(0x0F0B0703, 0x0E0A0602, 0x0D090501, 0x0C080400);
#pragma GCC unroll 4
    for (__m512i& x : v)
        x = _mm512_shuffle_epi8(x, gather);
    const __m512i t0 = _mm512_unpacklo_epi32(v[0], v[1]), t1 = _mm512_unpacklo_epi32(v[2], v[3]);
    const __m512i t2 = _mm512_unpackhi_epi32(v[0], v[1]), t3 = _mm512_unpackhi_epi32(v[2], v[3]);
    v[0] = _mm512_unpacklo_epi64(t0, t1);
    v[1] = _mm512_unpackhi_epi64(t0, t1);
    v[2] = _mm512_unpacklo_epi64(t2, t3);
    v[3] = _mm512_unpackhi_epi64(t2, t3);
}

// The way back from SliceBytesWithinLanes.
BYTE_LANES_TARGET inline void UnsliceBytesWithinLanes(__m512i (&v)[4]) {
    const __m512i a0 = _mm512_unpacklo_epi8(v[0], v[1]), a1 = _mm512_unpackhi_epi8(v[0], v[1]);
    const __m512i b0 = _mm512_unpacklo_epi8(v[2], v[3]), b1 = _mm512_unpackhi_epi8(v[2], v[3]);
    v[0] = _mm512_unpacklo_epi16(a0, b0);
    v[1] = _mm512_unpackhi_epi16(a0, b0);
    v[2] = _mm512_unpacklo_epi16(a1, b1);
    v[3] = _mm512_unpackhi_epi16(a1, b1);
}

// The two words of 64 eight-byte blocks at in, as 32-bit lanes: w0[k] and w1[k] hold the first
// and the second word of blocks 16k..16k+15, each read little-endian.
BYTE_LANES_TARGET inline void LoadWords(const uint8_t* in, __m512i (&w0)[4], __m512i (&w1)[4]) {
    const __m512i even = _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i odd = _mm512_set_epi32(31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1);
    for (int k = 0; k < 4; ++k) {
        const __m512i x0 = _mm512_loadu_si512(in + 128 * k), x1 = _mm512_loadu_si512(in + 128 * k + 64);
        w0[k] = _mm512_permutex2var_epi32(x0, even, x1);
        w1[k] = _mm512_permutex2var_epi32(x0, odd, x1);
    }
}

// The way back from LoadWords.
BYTE_LANES_TARGET inline void StoreWords(uint8_t* out, const __m512i (&w0)[4], const __m512i (&w1)[4]) {
    const __m512i lo = _mm512_set_epi32(23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0);
    const __m512i hi = _mm512_set_epi32(31, 15, 30, 14, 29, 13, 28, 12, 27, 11, 26, 10, 25, 9, 24, 8);
    for (int k = 0; k < 4; ++k) {
        _mm512_storeu_si512(out + 128 * k, _mm512_permutex2var_epi32(w0[k], lo, w1[k]));
        _mm512_storeu_si512(out + 128 * k + 64, _mm512_permutex2var_epi32(w0[k], hi, w1[k]));
    }
}

}  // namespace bytelanes

// ---- Feistel rounds on 64 blocks, for CAST-128 and Blowfish. Both round functions look up four
// 8-to-32-bit S-boxes with the four bytes of a 32-bit value and combine the four words with
// additions, subtractions and XORs. Each S-box is held as four tables of 256 bytes
// (TByteSlicedSBoxes), and a lookup is two byte permutes over registers per table, on one
// register holding the same index byte of 64 blocks: 32 permutes give all four words of all four
// S-boxes for 64 blocks. The index bytes come out of the 32-bit values, and the looked-up bytes go
// back into words, by transposing bytes within 128-bit lanes, so the additions still work on
// whole words.
//
// Lookups gathered from the 32-bit tables were measured slower than the scalar code on the
// processors that have these instructions, so there is no gather path.
namespace feistel {

using I = __m512i;
constexpr uint32_t kBlocks = 64;

// A half of 64 blocks: four registers of 16 words, word j of register i the half of block
// 16 i + j of the pass.
struct Half {
    I w[4];
};

// The words of S-box s for the 64 index bytes of `index`: byte k of each comes from byte table k,
// its lower 128 entries where the index's top bit is clear and the upper 128 where it is set;
// each permute replaces only its own bytes, which still hold the index until then. The four
// registers of bytes then go back into words.
BYTE_LANES_TARGET inline Half Lookup(const TByteSlicedSBoxes& S, int s, I index) {
    const __mmask64 top = _mm512_movepi8_mask(index);
    Half x;
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        const uint8_t* t = S.t[s][k];
        I y = _mm512_mask2_permutex2var_epi8(_mm512_load_si512(t), index, static_cast<__mmask64>(~top),
                                             _mm512_load_si512(t + 64));
        x.w[k] = _mm512_mask2_permutex2var_epi8(_mm512_load_si512(t + 128), y, top, _mm512_load_si512(t + 192));
    }
    bytelanes::UnsliceBytesWithinLanes(x.w);
    return x;
}

// How a round function joins two words.
enum Op { Add, Sub, Xor };

template <Op O>
BYTE_LANES_TARGET inline I Join(I a, I b) {
    if constexpr (O == Add)
        return _mm512_add_epi32(a, b);
    else if constexpr (O == Sub)
        return _mm512_sub_epi32(a, b);
    else
        return _mm512_xor_si512(a, b);
}

// dst ^= ((S1[a] O1 S2[b]) O2 S3[c]) O3 S4[d] for the bytes a (most significant) .. d of x.
template <Op O1, Op O2, Op O3>
BYTE_LANES_TARGET inline void Feistel(const TByteSlicedSBoxes& S, const Half& x, Half& dst) {
    Half p = x;
    bytelanes::SliceBytesWithinLanes(p.w);
    Half f = Lookup(S, 0, p.w[3]);
    const Half s2 = Lookup(S, 1, p.w[2]);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        f.w[i] = Join<O1>(f.w[i], s2.w[i]);
    const Half s3 = Lookup(S, 2, p.w[1]);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        f.w[i] = Join<O2>(f.w[i], s3.w[i]);
    const Half s4 = Lookup(S, 3, p.w[0]);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        dst.w[i] = _mm512_xor_si512(dst.w[i], Join<O3>(f.w[i], s4.w[i]));
}

// Each word's bytes reversed, between the big-endian halves of the blocks and the words of
// the lanes.
BYTE_LANES_TARGET inline void SwapBytes(Half& x) {
    const I swap = _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        x.w[i] = _mm512_shuffle_epi8(x.w[i], swap);
}

// Block j of the 64 at `in` into the halves a (its first four bytes, big-endian) and b.
BYTE_LANES_TARGET inline void Load(const uint8_t* in, Half& a, Half& b) {
    bytelanes::LoadWords(in, a.w, b.w);
    SwapBytes(a);
    SwapBytes(b);
}

// The blocks back, each as the half `a` then the half `b`.
BYTE_LANES_TARGET inline void Store(uint8_t* out, Half a, Half b) {
    SwapBytes(a);
    SwapBytes(b);
    bytelanes::StoreWords(out, a.w, b.w);
}

}  // namespace feistel
}  // namespace

BYTE_LANES_END

#endif
