// SPDX-License-Identifier: GPL-3.0-or-later
// Blowfish blocks side by side with rounds scheduled by hand for x86-64.
#include "crypto/blockciphers/blowfish_rounds.h"

#if defined(__GNUC__) && defined(__x86_64__)

namespace {

// r ^= F(l) ^ p for one block. The four indices come from a copy of l held
// in a register whose second byte can be read directly: the low two bytes, a 16-bit shift, the
// other two, five instructions in all; the first index doubles as the accumulator.
struct NativeRound {
    static inline void Step(const uint32_t (*S)[256], uint32_t l, uint32_t& r, const uint32_t& p) {
        uint64_t x, i0, i1, t;
        asm("mov %k[l], %k[x]\n\t"
            "movzbl %b[x], %k[i0]\n\t"
            "movzbl %h[x], %k[i1]\n\t"
            "shr $16, %k[x]\n\t"
            "movzbl %h[x], %k[t]\n\t"
            "movzbl %b[x], %k[x]\n\t"
            "mov (%[s],%[t],4), %k[t]\n\t"
            "add 0x400(%[s],%[x],4), %k[t]\n\t"
            "xor 0x800(%[s],%[i1],4), %k[t]\n\t"
            "add 0xc00(%[s],%[i0],4), %k[t]\n\t"
            "xor %[p], %[r]\n\t"
            "xor %k[t], %[r]"
            : [r] "+r"(r), [x] "=&Q"(x), [i0] "=&r"(i0), [i1] "=&R"(i1), [t] "=&R"(t)
            : [l] "r"(l), [p] "m"(p), [s] "r"(S), "m"(*reinterpret_cast<const uint32_t(*)[4 * 256]>(S))
            : "cc");
    }
};

}  // namespace

uint32_t BlowfishBlocksX86_64(bool Forward, const uint32_t (*S)[256], const uint32_t* P, const TByteSlicedSBoxes&,
                              const uint8_t* In, uint8_t* Out, uint32_t Count) {
    return Forward ? WideBlocks<NativeRound, true>(S, P, In, Out, Count)
                   : WideBlocks<NativeRound, false>(S, P, In, Out, Count);
}

#endif
