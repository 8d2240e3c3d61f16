// SPDX-License-Identifier: GPL-3.0-or-later
// Blowfish on 64 blocks at once in AVX-512 registers, where the processor has byte permutations
// (VBMI); whole groups of the x86-64 code follow for what is short of 64 blocks.
#include "crypto/blockciphers/blowfish_rounds.h"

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
using feistel::Xor;

inline void XorKey(Half& x, uint32_t k) {
    const I v = _mm512_set1_epi32(static_cast<int>(k));
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        x.w[i] = _mm512_xor_si512(x.w[i], v);
}

[[gnu::flatten]] uint32_t BlowfishRun(bool decrypt, const uint32_t* P, const TByteSlicedSBoxes& S, const uint8_t* in,
                                      uint8_t* out, uint32_t n) {
    uint32_t done = 0;
    const int step = decrypt ? -1 : 1, first = decrypt ? 17 : 0;
    for (; n - done >= kBlocks; done += kBlocks, in += 8 * kBlocks, out += 8 * kBlocks) {
        Half l, r;
        Load(in, l, r);
        XorKey(l, P[first]);
        for (int i = 0, k = first; i < 8; ++i, k += 2 * step) {
            XorKey(r, P[k + step]);
            Feistel<Add, Xor, Add>(S, l, r);
            XorKey(l, P[k + 2 * step]);
            Feistel<Add, Xor, Add>(S, r, l);
        }
        XorKey(r, P[first + 17 * step]);
        Store(out, r, l);
    }
    return done;
}

}  // namespace

uint32_t BlowfishBlocksAvx512Vbmi(bool Forward, const uint32_t (*S)[256], const uint32_t* P,
                                  const TByteSlicedSBoxes& Bytes, const uint8_t* In, uint8_t* Out, uint32_t Count) {
    const uint32_t done = BlowfishRun(!Forward, P, Bytes, In, Out, Count);
    return done + BlowfishBlocksX86_64(Forward, S, P, Bytes, In + 8 * done, Out + 8 * done, Count - done);
}

LV_TARGET_REGION_END()
BYTE_LANES_END

#endif
