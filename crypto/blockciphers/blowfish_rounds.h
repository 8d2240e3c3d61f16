// SPDX-License-Identifier: GPL-3.0-or-later
// The Blowfish code the Blowfish sources share: the round function on 32-bit halves, the blocks
// side by side over a choice of round code, and the entry points of each instruction set's block
// code (blowfish.cpp, blowfish_x86_64.cpp, blowfish_avx512.cpp). Everything but the entry points
// has internal linkage, so each source compiles its own copy.
#pragma once

#include <cstdint>

#include "crypto/blockciphers/sliced_sboxes.h"
#include "platform/ByteOrder.h"

// Whole groups of independent blocks with the key's S-boxes S (also as byte tables, Bytes) and
// P-array P, forwards (encryption) or backwards; returns how many blocks it did, the rest (fewer
// than a group) is left for the caller. In and Out may be the same buffer.
struct TBlowfishCode {
    uint32_t (*Blocks)(bool Forward, const uint32_t (*S)[256], const uint32_t* P, const TByteSlicedSBoxes& Bytes,
                       const uint8_t* In, uint8_t* Out, uint32_t Count);
};

uint32_t BlowfishBlocksPortable(bool Forward, const uint32_t (*S)[256], const uint32_t* P,
                                const TByteSlicedSBoxes& Bytes, const uint8_t* In, uint8_t* Out, uint32_t Count);
#if defined(__GNUC__) && defined(__x86_64__)
uint32_t BlowfishBlocksX86_64(bool Forward, const uint32_t (*S)[256], const uint32_t* P, const TByteSlicedSBoxes& Bytes,
                              const uint8_t* In, uint8_t* Out, uint32_t Count);
uint32_t BlowfishBlocksAvx512Vbmi(bool Forward, const uint32_t (*S)[256], const uint32_t* P,
                                  const TByteSlicedSBoxes& Bytes, const uint8_t* In, uint8_t* Out, uint32_t Count);
#endif

namespace {

// F on a 32-bit half: ((S1[a] + S2[b]) ^ S3[c]) + S4[d], a the most significant byte.
inline uint32_t F(const uint32_t (*S)[256], uint32_t x) {
    return ((S[0][x >> 24] + S[1][(x >> 16) & 0xFF]) ^ S[2][(x >> 8) & 0xFF]) + S[3][x & 0xFF];
}

// ---- Blocks side by side: every round steps each block before the next round, so the
// processor overlaps their chains and the number of instructions decides.

// The 16 rounds on W blocks, as Rounds does for one.
template <typename Round, bool Forward, int W>
inline void WideRounds(const uint32_t (*S)[256], const uint32_t* P, uint32_t (&l)[W], uint32_t (&r)[W]) {
    constexpr int step = Forward ? 1 : -1;
    constexpr int first = Forward ? 0 : 17;
#pragma GCC unroll 8
    for (int j = 0; j < W; ++j)
        l[j] ^= P[first];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        const int k = first + 2 * step * i;
#pragma GCC unroll 8
        for (int j = 0; j < W; ++j)
            Round::Step(S, l[j], r[j], P[k + step]);
#pragma GCC unroll 8
        for (int j = 0; j < W; ++j)
            Round::Step(S, r[j], l[j], P[k + 2 * step]);
    }
#pragma GCC unroll 8
    for (int j = 0; j < W; ++j)
        r[j] ^= P[first + 17 * step];
}

// How many blocks go side by side.
constexpr int kLanes = 8;

// Whole groups of kLanes blocks; returns how many blocks it did, the rest is left for the caller.
template <typename Round, bool Forward>
uint32_t WideBlocks(const uint32_t (*S)[256], const uint32_t* P, const uint8_t* in, uint8_t* out, uint32_t count) {
    const uint32_t done = count - count % kLanes;
    for (; count >= kLanes; count -= kLanes, in += 8 * kLanes, out += 8 * kLanes) {
        uint32_t l[kLanes], r[kLanes];
#pragma GCC unroll 8
        for (int j = 0; j < kLanes; ++j) {
            l[j] = bo::load_be32(in + 8 * j);
            r[j] = bo::load_be32(in + 8 * j + 4);
        }
        WideRounds<Round, Forward>(S, P, l, r);
#pragma GCC unroll 8
        for (int j = 0; j < kLanes; ++j)
            bo::store_be64(out + 8 * j, uint64_t{r[j]} << 32 | l[j]);
    }
    return done;
}

}  // namespace
