// SPDX-License-Identifier: GPL-3.0-or-later
// Serpent in bitslice form, as templates over the word type: W is uint32_t for one block, or a
// vector of 32-bit lanes holding the same word of several blocks (one block per lane), so the
// portable code and the SIMD code run the very same operation sequences.
#pragma once

#include <bit>
#include <cstdint>

namespace serpent_detail {

// ---- the S-boxes in bitslice form ----
//
// Bit j of x0..x3 is one 4-bit S-box input (x0 the least significant bit); each function
// replaces the four words by the outputs, in the same order, for all 32 positions at once.
// The operation sequences come from a search over AND, OR, XOR and NOT circuits for few operations
// and a short path through a whole round: x1 and x3 leave the linear transformation earlier than
// x0 and x2, and outputs 0 and 2 have the longer way through it. "Deep" counts the longest chain
// of operations. Every sequence is checked against the published table below while compiling.

// S0: 18 operations, 4 deep.
template <typename W>
[[gnu::always_inline]] constexpr void S0(W& x0, W& x1, W& x2, W& x3) {
    const W t1 = x1 ^ x2;
    const W t2 = x0 | x3;
    const W t3 = t1 ^ t2;
    const W t4 = x2 | x3;
    const W t5 = t1 ^ t4;
    const W t6 = x0 ^ x3;
    const W t7 = x1 | x2;
    const W t8 = t6 & t7;
    const W t9 = t5 ^ t8;
    const W t10 = x0 ^ t8;
    const W t11 = x0 ^ x2;
    const W t12 = ~t11;
    const W t13 = t3 | t12;
    const W t14 = t10 ^ t13;
    const W t15 = x1 ^ t7;
    const W t16 = x2 ^ t6;
    const W t17 = t15 | t16;
    const W t18 = t13 ^ t17;
    x0 = t18;
    x1 = t14;
    x2 = t9;
    x3 = t3;
}

// S1: 17 operations, 6 deep.
template <typename W>
[[gnu::always_inline]] constexpr void S1(W& x0, W& x1, W& x2, W& x3) {
    const W t1 = x3 ^ x2;
    const W t2 = ~x1;
    const W t3 = x0 | t2;
    const W t4 = t1 ^ t3;
    const W t5 = t2 ^ x0;
    const W t6 = x0 & x3;
    const W t7 = x1 | x3;
    const W t8 = x2 & t7;
    const W t9 = t6 | t8;
    const W t10 = t5 ^ t9;
    const W t11 = t10 & t1;
    const W t12 = t5 | t7;
    const W t13 = t6 ^ t12;
    const W t14 = t11 ^ t13;
    const W t15 = t7 & t5;
    const W t16 = t4 ^ t15;
    const W t17 = t11 ^ t16;
    x0 = t10;
    x1 = t14;
    x2 = t4;
    x3 = t17;
}

// S2: 16 operations, 5 deep.
template <typename W>
[[gnu::always_inline]] constexpr void S2(W& x0, W& x1, W& x2, W& x3) {
    const W t1 = x2 & x0;
    const W t2 = x3 ^ x1;
    const W t3 = x2 ^ t2;
    const W t4 = t1 ^ t3;
    const W t5 = x0 | x3;
    const W t6 = t3 & t5;
    const W t7 = x0 ^ x1;
    const W t8 = t4 | t7;
    const W t9 = t6 ^ t8;
    const W t10 = x0 ^ x2;
    const W t11 = t7 & t10;
    const W t12 = x1 ^ t11;
    const W t13 = t6 ^ t12;
    const W t14 = ~t5;
    const W t15 = t11 ^ t14;
    const W t16 = t8 ^ t15;
    x0 = t4;
    x1 = t9;
    x2 = t13;
    x3 = t16;
}

// S3: 19 operations, 6 deep.
template <typename W>
[[gnu::always_inline]] constexpr void S3(W& x0, W& x1, W& x2, W& x3) {
    const W t1 = x0 ^ x3;
    const W t2 = x0 & x1;
    const W t3 = x1 & x3;
    const W t4 = x2 ^ t3;
    const W t5 = t2 | t4;
    const W t6 = t1 ^ t5;
    const W t7 = x2 & x0;
    const W t8 = t1 & t4;
    const W t9 = t7 | t8;
    const W t10 = t6 ^ t9;
    const W t11 = x1 ^ t10;
    const W t12 = ~x3;
    const W t13 = x1 ^ x0;
    const W t14 = t12 & t13;
    const W t15 = t9 ^ t14;
    const W t16 = t7 ^ t4;
    const W t17 = x2 | x3;
    const W t18 = t13 | t17;
    const W t19 = t16 ^ t18;
    x0 = t19;
    x1 = t15;
    x2 = t6;
    x3 = t11;
}

// S4: 18 operations, 6 deep.
template <typename W>
[[gnu::always_inline]] constexpr void S4(W& x0, W& x1, W& x2, W& x3) {
    const W t1 = x2 | x1;
    const W t2 = x3 ^ x0;
    const W t3 = x0 | x1;
    const W t4 = t2 & t3;
    const W t5 = t1 ^ t4;
    const W t6 = x2 ^ x3;
    const W t7 = ~x1;
    const W t8 = x0 ^ t7;
    const W t9 = t2 | t8;
    const W t10 = t6 ^ t9;
    const W t11 = t6 & t8;
    const W t12 = t4 ^ t11;
    const W t13 = t1 & t12;
    const W t14 = x0 ^ t13;
    const W t15 = x3 & t9;
    const W t16 = x2 | t11;
    const W t17 = t15 ^ t16;
    const W t18 = t12 ^ t17;
    x0 = t10;
    x1 = t18;
    x2 = t14;
    x3 = t5;
}

// S5: 18 operations, 6 deep.
template <typename W>
[[gnu::always_inline]] constexpr void S5(W& x0, W& x1, W& x2, W& x3) {
    const W t1 = x1 ^ x3;
    const W t2 = x0 & t1;
    const W t3 = x1 | x3;
    const W t4 = ~t3;
    const W t5 = x2 ^ t4;
    const W t6 = t2 ^ t5;
    const W t7 = t1 ^ x0;
    const W t8 = t6 | x3;
    const W t9 = t7 ^ t8;
    const W t10 = t7 | x1;
    const W t11 = t2 | t5;
    const W t12 = t10 ^ t11;
    const W t13 = t1 ^ t12;
    const W t14 = t11 | t7;
    const W t15 = t3 ^ x2;
    const W t16 = x1 & t7;
    const W t17 = t15 | t16;
    const W t18 = t14 ^ t17;
    x0 = t6;
    x1 = t9;
    x2 = t18;
    x3 = t13;
}

// S6: 18 operations, 5 deep.
template <typename W>
[[gnu::always_inline]] constexpr void S6(W& x0, W& x1, W& x2, W& x3) {
    const W t1 = x0 & x3;
    const W t2 = x1 ^ x2;
    const W t3 = t1 ^ t2;
    const W t4 = ~t3;
    const W t5 = x1 | x3;
    const W t6 = x2 ^ t5;
    const W t7 = x0 ^ x3;
    const W t8 = x1 | x2;
    const W t9 = t7 & t8;
    const W t10 = t6 ^ t9;
    const W t11 = t5 ^ x0;
    const W t12 = t7 | x1;
    const W t13 = x3 ^ t12;
    const W t14 = t4 | t13;
    const W t15 = t11 ^ t14;
    const W t16 = t7 | t2;
    const W t17 = t6 ^ t16;
    const W t18 = t14 ^ t17;
    x0 = t15;
    x1 = t4;
    x2 = t18;
    x3 = t10;
}

// S7: 19 operations, 5 deep.
template <typename W>
[[gnu::always_inline]] constexpr void S7(W& x0, W& x1, W& x2, W& x3) {
    const W t1 = x2 & x0;
    const W t2 = x1 | t1;
    const W t3 = ~x3;
    const W t4 = x0 & t3;
    const W t5 = x2 ^ t4;
    const W t6 = t2 ^ t5;
    const W t7 = x3 ^ x0;
    const W t8 = t4 ^ x1;
    const W t9 = t5 | t8;
    const W t10 = t7 ^ t9;
    const W t11 = x1 ^ x3;
    const W t12 = x1 & t7;
    const W t13 = t5 | t12;
    const W t14 = t11 ^ t13;
    const W t15 = t11 & t7;
    const W t16 = x2 | t15;
    const W t17 = t1 & x1;
    const W t18 = t3 ^ t17;
    const W t19 = t16 ^ t18;
    x0 = t19;
    x1 = t10;
    x2 = t14;
    x3 = t6;
}

// InvS0: 19 operations, 5 deep.
template <typename W>
[[gnu::always_inline]] constexpr void InvS0(W& x0, W& x1, W& x2, W& x3) {
    const W t1 = x3 ^ x2;
    const W t2 = x0 | x1;
    const W t3 = t1 ^ t2;
    const W t4 = ~t3;
    const W t5 = x1 & t1;
    const W t6 = x2 & t1;
    const W t7 = x1 ^ x2;
    const W t8 = x0 ^ t7;
    const W t9 = t6 | t8;
    const W t10 = t5 ^ t9;
    const W t11 = t4 | x3;
    const W t12 = x2 ^ x0;
    const W t13 = x2 & t12;
    const W t14 = t9 ^ t13;
    const W t15 = t11 ^ t14;
    const W t16 = t7 ^ t13;
    const W t17 = t7 & t12;
    const W t18 = t4 | t17;
    const W t19 = t16 ^ t18;
    x0 = t15;
    x1 = t10;
    x2 = t4;
    x3 = t19;
}

// InvS1: 18 operations, 5 deep.
template <typename W>
[[gnu::always_inline]] constexpr void InvS1(W& x0, W& x1, W& x2, W& x3) {
    const W t1 = x3 & x1;
    const W t2 = x3 ^ x0;
    const W t3 = t1 ^ t2;
    const W t4 = x2 ^ t3;
    const W t5 = x1 & x2;
    const W t6 = x0 & x2;
    const W t7 = ~x1;
    const W t8 = t2 ^ t7;
    const W t9 = t6 | t8;
    const W t10 = t5 ^ t9;
    const W t11 = t6 ^ t7;
    const W t12 = t5 | t11;
    const W t13 = t9 & t12;
    const W t14 = x3 ^ t13;
    const W t15 = ~x0;
    const W t16 = t8 | t15;
    const W t17 = x2 ^ t16;
    const W t18 = t13 ^ t17;
    x0 = t14;
    x1 = t18;
    x2 = t10;
    x3 = t4;
}

// InvS2: 17 operations, 5 deep.
template <typename W>
[[gnu::always_inline]] constexpr void InvS2(W& x0, W& x1, W& x2, W& x3) {
    const W t1 = x2 | x1;
    const W t2 = x3 & x1;
    const W t3 = t1 ^ t2;
    const W t4 = x0 ^ t3;
    const W t5 = x2 | x0;
    const W t6 = x1 & t5;
    const W t7 = ~x3;
    const W t8 = x2 & x0;
    const W t9 = t7 | t8;
    const W t10 = t6 ^ t9;
    const W t11 = t4 | t10;
    const W t12 = x1 ^ x2;
    const W t13 = t7 ^ t12;
    const W t14 = t11 ^ t13;
    const W t15 = x1 | x0;
    const W t16 = t9 & t15;
    const W t17 = t13 ^ t16;
    x0 = t4;
    x1 = t14;
    x2 = t17;
    x3 = t10;
}

// InvS3: 18 operations, 5 deep.
template <typename W>
[[gnu::always_inline]] constexpr void InvS3(W& x0, W& x1, W& x2, W& x3) {
    const W t1 = x3 | x0;
    const W t2 = x2 ^ x1;
    const W t3 = x3 | x2;
    const W t4 = t2 & t3;
    const W t5 = t1 ^ t4;
    const W t6 = t2 ^ x0;
    const W t7 = x1 ^ x3;
    const W t8 = x2 & t7;
    const W t9 = t6 | t8;
    const W t10 = t1 ^ t9;
    const W t11 = t1 & x1;
    const W t12 = x0 & t3;
    const W t13 = t11 ^ t12;
    const W t14 = t8 ^ t13;
    const W t15 = t9 & t12;
    const W t16 = x2 | t6;
    const W t17 = t8 ^ t16;
    const W t18 = t15 ^ t17;
    x0 = t5;
    x1 = t10;
    x2 = t14;
    x3 = t18;
}

// InvS4: 17 operations, 6 deep.
template <typename W>
[[gnu::always_inline]] constexpr void InvS4(W& x0, W& x1, W& x2, W& x3) {
    const W t1 = x3 ^ x2;
    const W t2 = x3 | x2;
    const W t3 = x1 ^ t2;
    const W t4 = x0 & t3;
    const W t5 = t1 ^ t4;
    const W t6 = x1 | x3;
    const W t7 = x0 ^ x3;
    const W t8 = t6 & t7;
    const W t9 = t3 ^ t8;
    const W t10 = x2 ^ t9;
    const W t11 = ~x0;
    const W t12 = t10 | t11;
    const W t13 = t3 ^ t12;
    const W t14 = t11 | t9;
    const W t15 = t4 | x2;
    const W t16 = t14 ^ t15;
    const W t17 = t6 ^ t16;
    x0 = t13;
    x1 = t5;
    x2 = t17;
    x3 = t9;
}

// InvS5: 18 operations, 4 deep.
template <typename W>
[[gnu::always_inline]] constexpr void InvS5(W& x0, W& x1, W& x2, W& x3) {
    const W t1 = x2 & x1;
    const W t2 = x1 & x0;
    const W t3 = x3 ^ x0;
    const W t4 = t2 | t3;
    const W t5 = t1 ^ t4;
    const W t6 = t2 | x2;
    const W t7 = ~x1;
    const W t8 = x3 & x0;
    const W t9 = t7 ^ t8;
    const W t10 = t6 ^ t9;
    const W t11 = x2 & x0;
    const W t12 = x1 | t11;
    const W t13 = t8 ^ t12;
    const W t14 = t5 ^ t13;
    const W t15 = t4 & x1;
    const W t16 = x0 ^ x2;
    const W t17 = t8 | t16;
    const W t18 = t15 ^ t17;
    x0 = t5;
    x1 = t14;
    x2 = t18;
    x3 = t10;
}

// InvS6: 19 operations, 5 deep.
template <typename W>
[[gnu::always_inline]] constexpr void InvS6(W& x0, W& x1, W& x2, W& x3) {
    const W t1 = x3 ^ x1;
    const W t2 = ~x2;
    const W t3 = x0 | t2;
    const W t4 = t1 ^ t3;
    const W t5 = x1 & x2;
    const W t6 = x0 ^ t5;
    const W t7 = t2 ^ x0;
    const W t8 = x1 | t7;
    const W t9 = t4 & t8;
    const W t10 = t6 ^ t9;
    const W t11 = x0 | x3;
    const W t12 = x0 ^ t1;
    const W t13 = x2 | t12;
    const W t14 = t11 ^ t13;
    const W t15 = t9 ^ t14;
    const W t16 = t7 & x1;
    const W t17 = x3 ^ t3;
    const W t18 = t16 | t17;
    const W t19 = t13 ^ t18;
    x0 = t15;
    x1 = t4;
    x2 = t19;
    x3 = t10;
}

// InvS7: 19 operations, 5 deep.
template <typename W>
[[gnu::always_inline]] constexpr void InvS7(W& x0, W& x1, W& x2, W& x3) {
    const W t1 = x0 | x1;
    const W t2 = x3 & t1;
    const W t3 = x0 & x1;
    const W t4 = x2 | t3;
    const W t5 = t2 ^ t4;
    const W t6 = x3 ^ x1;
    const W t7 = t3 | t6;
    const W t8 = x3 | x0;
    const W t9 = x2 & t8;
    const W t10 = t7 ^ t9;
    const W t11 = t7 ^ t4;
    const W t12 = ~x1;
    const W t13 = t9 ^ t12;
    const W t14 = t11 | t13;
    const W t15 = t1 ^ t14;
    const W t16 = t11 | t12;
    const W t17 = t4 ^ t8;
    const W t18 = t2 | t17;
    const W t19 = t16 ^ t18;
    x0 = t15;
    x1 = t19;
    x2 = t10;
    x3 = t5;
}

// The published S-boxes as tables, only for checking the operation sequences above while
// compiling: with bit v of x0..x3 holding bits 0..3 of v, one call maps all 16 inputs at once.
constexpr uint8_t kSboxTable[8][16] = {
    {3, 8, 15, 1, 10, 6, 5, 11, 14, 13, 4, 2, 7, 0, 9, 12}, {15, 12, 2, 7, 9, 0, 5, 10, 1, 11, 14, 8, 6, 13, 3, 4},
    {8, 6, 7, 9, 3, 12, 10, 15, 13, 1, 14, 4, 0, 11, 5, 2}, {0, 15, 11, 8, 12, 9, 6, 3, 13, 1, 2, 4, 10, 7, 5, 14},
    {1, 15, 8, 3, 12, 0, 11, 6, 2, 5, 4, 10, 9, 14, 7, 13}, {15, 5, 2, 11, 4, 10, 9, 12, 0, 3, 14, 8, 13, 6, 7, 1},
    {7, 2, 12, 5, 8, 4, 6, 11, 14, 9, 1, 15, 13, 3, 10, 0}, {1, 13, 15, 0, 14, 8, 2, 11, 7, 4, 12, 10, 9, 3, 5, 6},
};

using BitsliceFn = void (*)(uint32_t&, uint32_t&, uint32_t&, uint32_t&);

constexpr bool Computes(BitsliceFn f, int box, bool inverse) {
    uint32_t x0 = 0xaaaa, x1 = 0xcccc, x2 = 0xf0f0, x3 = 0xff00;
    f(x0, x1, x2, x3);
    for (int v = 0; v < 16; ++v) {
        const int out = ((x0 >> v) & 1) | ((x1 >> v) & 1) << 1 | ((x2 >> v) & 1) << 2 | ((x3 >> v) & 1) << 3;
        const int in = inverse ? out : v;
        const int image = inverse ? v : out;
        if (kSboxTable[box][in] != image)
            return false;
    }
    return true;
}

static_assert(Computes(S0<uint32_t>, 0, false) && Computes(S1<uint32_t>, 1, false) &&
                  Computes(S2<uint32_t>, 2, false) && Computes(S3<uint32_t>, 3, false) &&
                  Computes(S4<uint32_t>, 4, false) && Computes(S5<uint32_t>, 5, false) &&
                  Computes(S6<uint32_t>, 6, false) && Computes(S7<uint32_t>, 7, false),
              "bitslice S-boxes");
static_assert(Computes(InvS0<uint32_t>, 0, true) && Computes(InvS1<uint32_t>, 1, true) &&
                  Computes(InvS2<uint32_t>, 2, true) && Computes(InvS3<uint32_t>, 3, true) &&
                  Computes(InvS4<uint32_t>, 4, true) && Computes(InvS5<uint32_t>, 5, true) &&
                  Computes(InvS6<uint32_t>, 6, true) && Computes(InvS7<uint32_t>, 7, true),
              "bitslice inverse S-boxes");

// ---- the linear transformation ----

// Rotation of each 32-bit word (a scalar, or every lane of a vector).
template <int N, typename W>
[[gnu::always_inline]] inline W Rotl(const W& x) {
    return (x << N) | (x >> (32 - N));
}

// The linear transformation, followed by the next round's key. The key words for x0 and x2 go in
// rotated back, before the final rotations, where they are off the path that each round waits
// for; x1 and x3 are ready earlier and take theirs at the end.
template <typename W>
[[gnu::always_inline]] inline void TransformAddKey(const uint32_t* k, W& x0, W& x1, W& x2, W& x3) {
    x0 = Rotl<13>(x0);
    x2 = Rotl<3>(x2);
    x1 ^= x0 ^ x2;
    x3 ^= x2 ^ (x0 << 3);
    x1 = Rotl<1>(x1);
    x3 = Rotl<7>(x3);
    x0 = Rotl<5>((x0 ^ std::rotr(k[0], 5)) ^ (x1 ^ x3));
    x2 = Rotl<22>((x2 ^ std::rotr(k[2], 22)) ^ (x3 ^ (x1 << 7)));
    x1 ^= k[1];
    x3 ^= k[3];
}

template <typename W>
[[gnu::always_inline]] inline void InverseTransform(W& x0, W& x1, W& x2, W& x3) {
    x2 = Rotl<32 - 22>(x2);
    x0 = Rotl<32 - 5>(x0);
    x2 ^= x3 ^ (x1 << 7);
    x0 ^= x1 ^ x3;
    x3 = Rotl<32 - 7>(x3);
    x1 = Rotl<32 - 1>(x1);
    x3 ^= x2 ^ (x0 << 3);
    x1 ^= x0 ^ x2;
    x2 = Rotl<32 - 3>(x2);
    x0 = Rotl<32 - 13>(x0);
}

template <typename W>
[[gnu::always_inline]] inline void AddKey(const uint32_t* k, W& x0, W& x1, W& x2, W& x3) {
    x0 ^= k[0];
    x1 ^= k[1];
    x2 ^= k[2];
    x3 ^= k[3];
}

// ---- the 32 rounds ----

// Encryption of words x0..x3 (one block, or one block per lane) under round keys K0..K32:
// rounds 0..31 are key, S-box i mod 8, linear transformation (none after round 31), then K32.
template <typename W>
[[gnu::always_inline]] inline void EncryptRounds(const uint32_t* key, W& x0, W& x1, W& x2, W& x3) {
    AddKey(key, x0, x1, x2, x3);
#pragma GCC unroll 4
    for (int i = 0; i < 32; i += 8) {
        const uint32_t* k = key + 4 * i;
        S0(x0, x1, x2, x3);
        TransformAddKey(k + 4, x0, x1, x2, x3);
        S1(x0, x1, x2, x3);
        TransformAddKey(k + 8, x0, x1, x2, x3);
        S2(x0, x1, x2, x3);
        TransformAddKey(k + 12, x0, x1, x2, x3);
        S3(x0, x1, x2, x3);
        TransformAddKey(k + 16, x0, x1, x2, x3);
        S4(x0, x1, x2, x3);
        TransformAddKey(k + 20, x0, x1, x2, x3);
        S5(x0, x1, x2, x3);
        TransformAddKey(k + 24, x0, x1, x2, x3);
        S6(x0, x1, x2, x3);
        TransformAddKey(k + 28, x0, x1, x2, x3);
        S7(x0, x1, x2, x3);
        if (i < 24)
            TransformAddKey(k + 32, x0, x1, x2, x3);
    }
    AddKey(key + 128, x0, x1, x2, x3);
}

// The exact inverse: K32 in; rounds 31..0 undo the linear transformation (none before round 31),
// apply the inverse S-box and take their key.
template <typename W>
[[gnu::always_inline]] inline void DecryptRounds(const uint32_t* key, W& x0, W& x1, W& x2, W& x3) {
    AddKey(key + 128, x0, x1, x2, x3);
#pragma GCC unroll 4
    for (int i = 24; i >= 0; i -= 8) {
        const uint32_t* k = key + 4 * i;
        if (i < 24)
            InverseTransform(x0, x1, x2, x3);
        InvS7(x0, x1, x2, x3);
        AddKey(k + 28, x0, x1, x2, x3);
        InverseTransform(x0, x1, x2, x3);
        InvS6(x0, x1, x2, x3);
        AddKey(k + 24, x0, x1, x2, x3);
        InverseTransform(x0, x1, x2, x3);
        InvS5(x0, x1, x2, x3);
        AddKey(k + 20, x0, x1, x2, x3);
        InverseTransform(x0, x1, x2, x3);
        InvS4(x0, x1, x2, x3);
        AddKey(k + 16, x0, x1, x2, x3);
        InverseTransform(x0, x1, x2, x3);
        InvS3(x0, x1, x2, x3);
        AddKey(k + 12, x0, x1, x2, x3);
        InverseTransform(x0, x1, x2, x3);
        InvS2(x0, x1, x2, x3);
        AddKey(k + 8, x0, x1, x2, x3);
        InverseTransform(x0, x1, x2, x3);
        InvS1(x0, x1, x2, x3);
        AddKey(k + 4, x0, x1, x2, x3);
        InverseTransform(x0, x1, x2, x3);
        InvS0(x0, x1, x2, x3);
        AddKey(k, x0, x1, x2, x3);
    }
}

}  // namespace serpent_detail
