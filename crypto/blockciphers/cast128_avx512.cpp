// SPDX-License-Identifier: GPL-3.0-or-later
// CAST-128 on 64 blocks at once in AVX-512 registers, where the processor has byte permutations
// (VBMI); whole groups of the x86-64 code follow for what is short of 64 blocks.
#include "crypto/blockciphers/cast128_rounds.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>

#include "crypto/blockciphers/bytelanes.h"
#include "crypto/target_region.h"

BYTE_LANES_BEGIN
LV_TARGET_REGION_BEGIN(BYTE_LANES_FEATURES)

namespace {

using feistel::Add;
using feistel::Feistel;
using feistel::Half;
using feistel::I;
using feistel::kBlocks;
using feistel::Load;
using feistel::Store;
using feistel::Sub;
using feistel::Xor;

// Round i (1-based) of type (i - 1) % 3: dst ^= f(src), with the masking key joined to src and
// the result rotated left by the rotation key before the lookups.
template <int Type>
inline void CastRound(const TByteSlicedSBoxes& S, const Half& src, Half& dst, uint32_t km, uint32_t kr) {
    const I m = _mm512_set1_epi32(static_cast<int>(km)), r = _mm512_set1_epi32(static_cast<int>(kr));
    Half x;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        if constexpr (Type == 0)
            x.w[i] = _mm512_rolv_epi32(_mm512_add_epi32(m, src.w[i]), r);
        else if constexpr (Type == 1)
            x.w[i] = _mm512_rolv_epi32(_mm512_xor_si512(m, src.w[i]), r);
        else
            x.w[i] = _mm512_rolv_epi32(_mm512_sub_epi32(m, src.w[i]), r);
    }
    if constexpr (Type == 0)
        Feistel<Xor, Sub, Add>(S, x, dst);
    else if constexpr (Type == 1)
        Feistel<Sub, Add, Xor>(S, x, dst);
    else
        Feistel<Add, Xor, Sub>(S, x, dst);
}

// Round i on the halves: odd rounds change the half loaded first when encrypting (the second when
// decrypting), even rounds the other; the output is the halves in the other order.
inline void CastStep(const TByteSlicedSBoxes& S, const uint32_t* key, int i, Half& l, Half& r) {
    Half& dst = i % 2 ? l : r;
    const Half& src = i % 2 ? r : l;
    switch ((i - 1) % 3) {
        case 0:
            CastRound<0>(S, src, dst, key[i - 1], key[i + 15]);
            break;
        case 1:
            CastRound<1>(S, src, dst, key[i - 1], key[i + 15]);
            break;
        default:
            CastRound<2>(S, src, dst, key[i - 1], key[i + 15]);
            break;
    }
}

[[gnu::flatten]] uint32_t CastRun(bool decrypt, const uint32_t* key, uint32_t rounds, const TByteSlicedSBoxes& S,
                                  const uint8_t* in, uint8_t* out, uint32_t n) {
    uint32_t done = 0;
    for (; n - done >= kBlocks; done += kBlocks, in += 8 * kBlocks, out += 8 * kBlocks) {
        Half a, b;
        Load(in, a, b);
        // Encryption takes l as the first half, decryption as the second.
        Half& l = decrypt ? b : a;
        Half& r = decrypt ? a : b;
        const int last = static_cast<int>(rounds);
        if (!decrypt)
            for (int i = 1; i <= last; ++i)
                CastStep(S, key, i, l, r);
        else
            for (int i = last; i >= 1; --i)
                CastStep(S, key, i, l, r);
        Store(out, b, a);
    }
    return done;
}

}  // namespace

uint32_t Cast128BlocksAvx512Vbmi(bool Decrypt, const uint32_t* Key, uint32_t Rounds, const uint8_t* In, uint8_t* Out,
                                 uint32_t Count) {
    const uint32_t done = CastRun(Decrypt, Key, Rounds, Cast128SlicedSBoxes(), In, Out, Count);
    return done + Cast128BlocksX86_64(Decrypt, Key, Rounds, In + 8 * done, Out + 8 * done, Count - done);
}

LV_TARGET_REGION_END()
BYTE_LANES_END

#endif
