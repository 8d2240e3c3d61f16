// SPDX-License-Identifier: GPL-3.0-or-later
// DES on 64 blocks at once in the byte lanes of AVX-512 registers, where the processor has byte
// permutations (VBMI); the blocks short of a whole 64 go to the x86-64 rounds.
#include "crypto/blockciphers/des_rounds.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>

#include "crypto/blockciphers/bytelanes.h"
#include "crypto/target_region.h"

BYTE_LANES_BEGIN
LV_TARGET_REGION_BEGIN(BYTE_LANES_FEATURES)

namespace {

// ---- 64 blocks in the byte lanes of AVX-512 registers, where the processor has byte
// permutations (VBMI). A register holds one byte of a half for 64 blocks; each S-box's six
// input bits are gathered into the low bits of a byte, and one byte permutation looks up 64
// blocks at once in a 64-entry table: one table per S-box and byte of its output (after P).
// The initial and final permutations run on 32-bit lanes, as the same swap steps.

// kLaneSp.t[s][j][x] is byte j of S-box s's round-table entry x.
struct LaneTables {
    uint8_t t[8][4][64] = {};
    bool used[8][4] = {};
};

constexpr LaneTables DeriveLaneTables() {
    LaneTables l;
    for (int s = 0; s < 8; ++s)
        for (int j = 0; j < 4; ++j)
            for (int x = 0; x < 64; ++x) {
                l.t[s][j][x] = static_cast<uint8_t>(kRound.sp[s][x] >> (8 * j));
                l.used[s][j] = l.used[s][j] || l.t[s][j][x] != 0;
            }
    return l;
}

alignas(64) constexpr LaneTables kLaneSp = DeriveLaneTables();

template <int n>
inline void SwapBits(__m512i& a, __m512i& b, uint32_t m) {
    const __m512i t = _mm512_ternarylogic_epi32(_mm512_srli_epi32(a, n), b, _mm512_set1_epi32(static_cast<int>(m)),
                                                0x28);  // (x ^ y) & z
    b = _mm512_xor_si512(b, t);
    a = _mm512_xor_si512(a, _mm512_slli_epi32(t, n));
}

// 64 blocks from 512 bytes: the words w0 and w1 of each block go to 32-bit lanes, through the
// initial permutation, and into byte lanes, a from w0 and b from w1.
inline void LoadLanes(const uint8_t* in, __m512i (&a)[4], __m512i (&b)[4]) {
    bytelanes::LoadWords(in, a, b);
    for (int k = 0; k < 4; ++k) {
        __m512i& w0 = a[k];
        __m512i& w1 = b[k];
        SwapBits<4>(w1, w0, 0x0F0F0F0F);
        SwapBits<16>(w0, w1, 0x0000FFFF);
        SwapBits<2>(w1, w0, 0x33333333);
        SwapBits<8>(w0, w1, 0x00FF00FF);
        SwapBits<1>(w1, w0, 0x55555555);
        w0 = _mm512_rol_epi32(w0, 3);
        w1 = _mm512_rol_epi32(w1, 3);
    }
    bytelanes::SliceBytes(a);
    bytelanes::SliceBytes(b);
}

inline void StoreLanes(uint8_t* out, __m512i (&a)[4], __m512i (&b)[4]) {
    bytelanes::UnsliceBytes(a);
    bytelanes::UnsliceBytes(b);
    for (int k = 0; k < 4; ++k) {
        __m512i& w0 = a[k];
        __m512i& w1 = b[k];
        w0 = _mm512_ror_epi32(w0, 3);
        w1 = _mm512_ror_epi32(w1, 3);
        SwapBits<1>(w1, w0, 0x55555555);
        SwapBits<8>(w0, w1, 0x00FF00FF);
        SwapBits<2>(w1, w0, 0x33333333);
        SwapBits<16>(w0, w1, 0x0000FFFF);
        SwapBits<4>(w1, w0, 0x0F0F0F0F);
    }
    bytelanes::StoreWords(out, a, b);
}

// dst ^= f(src) for 64 blocks with the lane keys of one round. Even S-box 2m reads bits 2-7 of
// byte m of src ^ k0; odd S-box 2m+1 reads bits 6-7 of byte m and bits 0-3 of byte m + 1
// (mod 4) of src ^ k1, the field of src ^ k1 rotated right by 4. The byte permutation looks
// only at an index's low six bits, so what the 16-bit shifts carry in above them is harmless.
inline void LaneRound(const __m512i (&src)[4], __m512i (&dst)[4], const uint32_t* k) {
    const __m512i low2 = _mm512_set1_epi8(0x03);
    __m512i v[4], idx[8];
    for (int m = 0; m < 4; ++m)
        v[m] = _mm512_xor_si512(src[m], _mm512_set1_epi32(static_cast<int>(k[4 + m])));
    for (int m = 0; m < 4; ++m) {
        idx[2 * m] = _mm512_srli_epi16(_mm512_xor_si512(src[m], _mm512_set1_epi32(static_cast<int>(k[m]))), 2);
        idx[2 * m + 1] = _mm512_ternarylogic_epi32(_mm512_srli_epi16(v[m], 6), _mm512_slli_epi16(v[(m + 1) & 3], 2),
                                                   low2, 0xE4);  // z ? x : y, bit by bit
    }
    for (int j = 0; j < 4; ++j) {
        __m512i pending = _mm512_setzero_si512();
        bool have = false;
        for (int s = 0; s < 8; ++s) {
            if (!kLaneSp.used[s][j])
                continue;
            const __m512i t = _mm512_permutexvar_epi8(idx[s], _mm512_load_si512(kLaneSp.t[s][j]));
            if (have)
                dst[j] = _mm512_ternarylogic_epi32(dst[j], pending, t, 0x96);  // three-way XOR
            else
                pending = t;
            have = !have;
        }
        if (have)
            dst[j] = _mm512_xor_si512(dst[j], pending);
    }
}

// 64 blocks through Passes passes with the lane keys of one direction.
template <int Passes>
void LaneBlocks(const uint8_t* in, uint8_t* out, const uint32_t (*keys)[8]) {
    __m512i a[4], b[4];
    LoadLanes(in, a, b);
    for (int p = 0; p < Passes; ++p) {
        for (int i = 0; i < 16; i += 2) {
            LaneRound(a, b, keys[16 * p + i]);
            LaneRound(b, a, keys[16 * p + i + 1]);
        }
        for (int m = 0; m < 4; ++m) {
            const __m512i t = a[m];
            a[m] = b[m];
            b[m] = t;
        }
    }
    StoreLanes(out, a, b);
}
BYTE_LANES_END

}  // namespace

void DesBlocksAvx512Vbmi(const uint8_t* In, uint8_t* Out, uint32_t Count, const TDesKeys& Keys) {
    for (; Count >= 64; Count -= 64, In += 512, Out += 512)
        Keys.Passes == 3 ? LaneBlocks<3>(In, Out, Keys.LaneKeys) : LaneBlocks<1>(In, Out, Keys.LaneKeys);
    DesBlocksX86_64(In, Out, Count, Keys);
}

LV_TARGET_REGION_END()
BYTE_LANES_END

#endif
