// SPDX-License-Identifier: GPL-3.0-or-later
// CAST-128 blocks side by side with rounds scheduled by hand for x86-64.
#include "crypto/blockciphers/cast128_rounds.h"

#if defined(__GNUC__) && defined(__x86_64__)

namespace {

// dst ^= f(src) for one block with round function T (1, 2 or 3), masking key km and rotation
// kr. The rotation count sits in cl and the masking key in a register for
// all blocks of a round, and the four indices come from the rotated value held in a register
// whose second byte can be read directly: the low two bytes, a 16-bit shift, the other two.
// The halves stay in memory: the processor forwards a half from the store of one round to the
// load of the next without delay, and the registers are left for the round's own values.
#define CAST_WIDE_ROUND(keyop, op1, op2, op3)                                                                         \
    asm("mov %[km], %k[x]\n\t" keyop                                                                                  \
        " %[src], %k[x]\n\t"                                                                                          \
        "rol %%cl, %k[x]\n\t"                                                                                         \
        "movzbl %b[x], %k[i0]\n\t"                                                                                    \
        "movzbl %h[x], %k[i1]\n\t"                                                                                    \
        "shr $16, %k[x]\n\t"                                                                                          \
        "movzbl %h[x], %k[t]\n\t"                                                                                     \
        "movzbl %b[x], %k[x]\n\t"                                                                                     \
        "mov (%[s],%[t],4), %k[t]\n\t" op1 " 0x400(%[s],%[x],4), %k[t]\n\t" op2 " 0x800(%[s],%[i1],4), %k[t]\n\t" op3 \
        " 0xc00(%[s],%[i0],4), %k[t]\n\t"                                                                             \
        "xor %k[t], %[dst]"                                                                                           \
        : [dst] "+m"(dst), [x] "=&Q"(x), [i0] "=&r"(i0), [i1] "=&R"(i1), [t] "=&R"(t)                                 \
        : [src] "m"(src), [km] "r"(km), "c"(kr), [s] "r"(kS), "m"(kS)                                                 \
        : "cc")

struct NativeRound {
    template <int T>
    static inline void Step(const uint32_t& src, uint32_t& dst, uint32_t km, uint32_t kr) {
        uint64_t x, i0, i1, t;
        if constexpr (T == 1)
            CAST_WIDE_ROUND("add", "xor", "sub", "add");
        else if constexpr (T == 2)
            CAST_WIDE_ROUND("xor", "sub", "add", "xor");
        else
            CAST_WIDE_ROUND("sub", "add", "xor", "sub");
    }
};

#undef CAST_WIDE_ROUND

}  // namespace

uint32_t Cast128BlocksX86_64(bool Decrypt, const uint32_t* Key, uint32_t Rounds, const uint8_t* In, uint8_t* Out,
                             uint32_t Count) {
    return Decrypt ? WideBlocks<NativeRound, true>(Key, Rounds, In, Out, Count)
                   : WideBlocks<NativeRound, false>(Key, Rounds, In, Out, Count);
}

#endif
