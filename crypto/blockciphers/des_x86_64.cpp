// SPDX-License-Identifier: GPL-3.0-or-later
// DES blocks side by side with rounds scheduled by hand for x86-64.
#include "crypto/blockciphers/des_rounds.h"

#if defined(__GNUC__) && defined(__x86_64__)

namespace {

// One round for one block: b ^= f(a), then a takes its key delta. The eight indices come from a
// copy of a held in a register whose second byte can be read directly: two bytes are read, the
// copy turns by sixteen bits, and so on, eleven instructions for eight indices. The lookups go to
// two accumulators.
struct NativeRound {
    static inline void Step(uint64_t& a, uint64_t& b, const uint64_t* delta) {
        uint64_t x, i0, i1, y;
        asm("mov %[a], %[x]\n\t"
            "movzbl %b[x], %k[i0]\n\t"
            "movzbl %h[x], %k[i1]\n\t"
            "ror $16, %[x]\n\t"
            "xor %[d], %[a]\n\t"
            "xor (%[t],%[i0],2), %[b]\n\t"
            "mov 0x200(%[t],%[i1],2), %[y]\n\t"
            "movzbl %b[x], %k[i0]\n\t"
            "movzbl %h[x], %k[i1]\n\t"
            "ror $16, %[x]\n\t"
            "xor 0x400(%[t],%[i0],2), %[b]\n\t"
            "xor 0x600(%[t],%[i1],2), %[y]\n\t"
            "movzbl %b[x], %k[i0]\n\t"
            "movzbl %h[x], %k[i1]\n\t"
            "ror $16, %[x]\n\t"
            "xor 0x800(%[t],%[i0],2), %[b]\n\t"
            "xor 0xa00(%[t],%[i1],2), %[y]\n\t"
            "movzbl %b[x], %k[i0]\n\t"
            "movzbl %h[x], %k[i1]\n\t"
            "xor 0xc00(%[t],%[i0],2), %[b]\n\t"
            "xor 0xe00(%[t],%[i1],2), %[y]\n\t"
            "xor %[y], %[b]"
            : [a] "+r"(a), [b] "+r"(b), [x] "=&Q"(x), [i0] "=&r"(i0), [i1] "=&R"(i1), [y] "=&r"(y)
            : [d] "m"(*delta), [t] "r"(kSp.t), "m"(kSp)
            : "cc");
        static_assert(sizeof(kSp.t[0]) == 0x200);
    }
};

// One function per number of passes, each laid out on its own.
[[gnu::noinline, gnu::aligned(64)]] void SinglePass(const uint8_t* In, uint8_t* Out, uint32_t Count,
                                                    const uint64_t* Schedule) {
    CryptBlocks<NativeRound, 1>(In, Out, Count, Schedule);
}

[[gnu::noinline, gnu::aligned(64)]] void ThreePasses(const uint8_t* In, uint8_t* Out, uint32_t Count,
                                                     const uint64_t* Schedule) {
    CryptBlocks<NativeRound, 3>(In, Out, Count, Schedule);
}

}  // namespace

void DesBlocksX86_64(const uint8_t* In, uint8_t* Out, uint32_t Count, const TDesKeys& Keys) {
    Keys.Passes == 3 ? ThreePasses(In, Out, Count, Keys.Schedule) : SinglePass(In, Out, Count, Keys.Schedule);
}

#endif
