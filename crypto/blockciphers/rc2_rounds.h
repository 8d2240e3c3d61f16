// SPDX-License-Identifier: GPL-3.0-or-later
// The RC2 code the RC2 sources share: the one-block rounds over a choice of 16-bit rotation, and
// the entry points of each instruction set's code (rc2.cpp, rc2_sse2.cpp). Everything but the
// entry points has internal linkage, so each source compiles its own copy.
#pragma once

#include <cstdint>

#include "platform/ByteOrder.h"

// The code for one processor. K is K[0..63]; KL holds each key word in eight 16-bit lanes.
struct TRc2Code {
    void (*EncryptBlock)(const uint16_t* K, const uint8_t* In, uint8_t* Out);
    void (*DecryptBlock)(const uint16_t* K, const uint8_t* In, uint8_t* Out);
    // Count whole, independent blocks; In and Out may be the same buffer.
    void (*EncryptBlocks)(const uint16_t* K, const uint16_t (*KL)[8], const uint8_t* In, uint8_t* Out, uint32_t Count);
    void (*DecryptBlocks)(const uint16_t* K, const uint16_t (*KL)[8], const uint8_t* In, uint8_t* Out, uint32_t Count);
};

#if defined(__GNUC__) && defined(__x86_64__)
extern const TRc2Code kRc2Sse2;
#endif

namespace {

// The rounds keep each 16-bit word in the low half of a 32-bit variable and let the high half
// hold whatever the additions carried into it: AND, OR, XOR, NOT, + and - never move high bits
// down, so only the rotations need the low half alone. On x86 a 16-bit rotate instruction does
// exactly that in place (rc2_sse2.cpp); the portable rotation cuts the word to 16 bits first.
// Every step waits for the word computed just before it. The part of the step that does not
// (the old word and its key word) is summed first and hidden from the optimiser, which would
// otherwise re-associate the sum and put both additions after the wait.
inline uint32_t Early(uint32_t x) {
#if defined(__GNUC__)
    asm("" : "+r"(x));
#endif
    return x;
}

// One block; `Rotate` supplies Rol<N> and Ror<N> on the low 16 bits of a word.
template <typename Rotate>
inline void EncryptBlock(const uint16_t* K, const uint8_t* in, uint8_t* out) {
    uint32_t r0 = bo::load_le16(in), r1 = bo::load_le16(in + 2);
    uint32_t r2 = bo::load_le16(in + 4), r3 = bo::load_le16(in + 6);
    // (a & b) + (~a & c) has no carries, so it is the bit select c ^ (a & (b ^ c)), which puts
    // only an AND and an XOR between the word just computed and the next rotation.
    auto mix = [&](const uint16_t* k) {
        r0 = Rotate::template Rol<1>(Early(r0 + k[0]) + (r1 ^ (r3 & (r2 ^ r1))));
        r1 = Rotate::template Rol<2>(Early(r1 + k[1]) + (r2 ^ (r0 & (r3 ^ r2))));
        r2 = Rotate::template Rol<3>(Early(r2 + k[2]) + (r3 ^ (r1 & (r0 ^ r3))));
        r3 = Rotate::template Rol<5>(Early(r3 + k[3]) + (r0 ^ (r2 & (r1 ^ r0))));
    };
    auto mash = [&] {
        r0 += K[r3 & 63];
        r1 += K[r0 & 63];
        r2 += K[r1 & 63];
        r3 += K[r2 & 63];
    };
    for (int r = 0; r < 5; ++r)
        mix(K + 4 * r);
    mash();
    for (int r = 5; r < 11; ++r)
        mix(K + 4 * r);
    mash();
    for (int r = 11; r < 16; ++r)
        mix(K + 4 * r);
    bo::store_le16(out, static_cast<uint16_t>(r0));
    bo::store_le16(out + 2, static_cast<uint16_t>(r1));
    bo::store_le16(out + 4, static_cast<uint16_t>(r2));
    bo::store_le16(out + 6, static_cast<uint16_t>(r3));
}

template <typename Rotate>
inline void DecryptBlock(const uint16_t* K, const uint8_t* in, uint8_t* out) {
    uint32_t r0 = bo::load_le16(in), r1 = bo::load_le16(in + 2);
    uint32_t r2 = bo::load_le16(in + 4), r3 = bo::load_le16(in + 6);
    // Here the word waited for is the one the selector's complement picks from. The two parts of
    // the select have no bits in common, so each is subtracted on its own: only (~a & c) and one
    // subtraction come after the wait.
    auto unmix = [&](const uint16_t* k) {
        r3 = Early(Rotate::template Ror<5>(r3) - k[3] - (r2 & r1)) - (~r2 & r0);
        r2 = Early(Rotate::template Ror<3>(r2) - k[2] - (r1 & r0)) - (~r1 & r3);
        r1 = Early(Rotate::template Ror<2>(r1) - k[1] - (r0 & r3)) - (~r0 & r2);
        r0 = Early(Rotate::template Ror<1>(r0) - k[0] - (r3 & r2)) - (~r3 & r1);
    };
    auto unmash = [&] {
        r3 -= K[r2 & 63];
        r2 -= K[r1 & 63];
        r1 -= K[r0 & 63];
        r0 -= K[r3 & 63];
    };
    for (int r = 15; r >= 11; --r)
        unmix(K + 4 * r);
    unmash();
    for (int r = 10; r >= 5; --r)
        unmix(K + 4 * r);
    unmash();
    for (int r = 4; r >= 0; --r)
        unmix(K + 4 * r);
    bo::store_le16(out, static_cast<uint16_t>(r0));
    bo::store_le16(out + 2, static_cast<uint16_t>(r1));
    bo::store_le16(out + 4, static_cast<uint16_t>(r2));
    bo::store_le16(out + 6, static_cast<uint16_t>(r3));
}

}  // namespace
