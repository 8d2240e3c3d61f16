#include "crypto/blockciphers/serpent.h"

#include <cstring>
#include <memory>

#include "platform/ByteOrder.h"
#include "platform/SecureWipe.h"

namespace {

// ---- the S-boxes in bitslice form ----
//
// Bit j of x0..x3 is one 4-bit S-box input (x0 the least significant bit); each function
// replaces the four words by the outputs, in the same order, for all 32 positions at once.
// The operation sequences come from a search over AND, OR, XOR and NOT circuits for few operations
// and a short path through a whole round: x1 and x3 leave the linear transformation earlier than
// x0 and x2, and outputs 0 and 2 have the longer way through it. "Deep" counts the longest chain
// of operations. Every sequence is checked against the published table below while compiling.

// S0: 18 operations, 4 deep.
constexpr void S0(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    const uint32_t t1 = x1 ^ x2;
    const uint32_t t2 = x0 | x3;
    const uint32_t t3 = t1 ^ t2;
    const uint32_t t4 = x2 | x3;
    const uint32_t t5 = t1 ^ t4;
    const uint32_t t6 = x0 ^ x3;
    const uint32_t t7 = x1 | x2;
    const uint32_t t8 = t6 & t7;
    const uint32_t t9 = t5 ^ t8;
    const uint32_t t10 = x0 ^ t8;
    const uint32_t t11 = x0 ^ x2;
    const uint32_t t12 = ~t11;
    const uint32_t t13 = t3 | t12;
    const uint32_t t14 = t10 ^ t13;
    const uint32_t t15 = x1 ^ t7;
    const uint32_t t16 = x2 ^ t6;
    const uint32_t t17 = t15 | t16;
    const uint32_t t18 = t13 ^ t17;
    x0 = t18;
    x1 = t14;
    x2 = t9;
    x3 = t3;
}

// S1: 17 operations, 6 deep.
constexpr void S1(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    const uint32_t t1 = x3 ^ x2;
    const uint32_t t2 = ~x1;
    const uint32_t t3 = x0 | t2;
    const uint32_t t4 = t1 ^ t3;
    const uint32_t t5 = t2 ^ x0;
    const uint32_t t6 = x0 & x3;
    const uint32_t t7 = x1 | x3;
    const uint32_t t8 = x2 & t7;
    const uint32_t t9 = t6 | t8;
    const uint32_t t10 = t5 ^ t9;
    const uint32_t t11 = t10 & t1;
    const uint32_t t12 = t5 | t7;
    const uint32_t t13 = t6 ^ t12;
    const uint32_t t14 = t11 ^ t13;
    const uint32_t t15 = t7 & t5;
    const uint32_t t16 = t4 ^ t15;
    const uint32_t t17 = t11 ^ t16;
    x0 = t10;
    x1 = t14;
    x2 = t4;
    x3 = t17;
}

// S2: 16 operations, 5 deep.
constexpr void S2(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    const uint32_t t1 = x2 & x0;
    const uint32_t t2 = x3 ^ x1;
    const uint32_t t3 = x2 ^ t2;
    const uint32_t t4 = t1 ^ t3;
    const uint32_t t5 = x0 | x3;
    const uint32_t t6 = t3 & t5;
    const uint32_t t7 = x0 ^ x1;
    const uint32_t t8 = t4 | t7;
    const uint32_t t9 = t6 ^ t8;
    const uint32_t t10 = x0 ^ x2;
    const uint32_t t11 = t7 & t10;
    const uint32_t t12 = x1 ^ t11;
    const uint32_t t13 = t6 ^ t12;
    const uint32_t t14 = ~t5;
    const uint32_t t15 = t11 ^ t14;
    const uint32_t t16 = t8 ^ t15;
    x0 = t4;
    x1 = t9;
    x2 = t13;
    x3 = t16;
}

// S3: 19 operations, 6 deep.
constexpr void S3(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    const uint32_t t1 = x0 ^ x3;
    const uint32_t t2 = x0 & x1;
    const uint32_t t3 = x1 & x3;
    const uint32_t t4 = x2 ^ t3;
    const uint32_t t5 = t2 | t4;
    const uint32_t t6 = t1 ^ t5;
    const uint32_t t7 = x2 & x0;
    const uint32_t t8 = t1 & t4;
    const uint32_t t9 = t7 | t8;
    const uint32_t t10 = t6 ^ t9;
    const uint32_t t11 = x1 ^ t10;
    const uint32_t t12 = ~x3;
    const uint32_t t13 = x1 ^ x0;
    const uint32_t t14 = t12 & t13;
    const uint32_t t15 = t9 ^ t14;
    const uint32_t t16 = t7 ^ t4;
    const uint32_t t17 = x2 | x3;
    const uint32_t t18 = t13 | t17;
    const uint32_t t19 = t16 ^ t18;
    x0 = t19;
    x1 = t15;
    x2 = t6;
    x3 = t11;
}

// S4: 18 operations, 6 deep.
constexpr void S4(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    const uint32_t t1 = x2 | x1;
    const uint32_t t2 = x3 ^ x0;
    const uint32_t t3 = x0 | x1;
    const uint32_t t4 = t2 & t3;
    const uint32_t t5 = t1 ^ t4;
    const uint32_t t6 = x2 ^ x3;
    const uint32_t t7 = ~x1;
    const uint32_t t8 = x0 ^ t7;
    const uint32_t t9 = t2 | t8;
    const uint32_t t10 = t6 ^ t9;
    const uint32_t t11 = t6 & t8;
    const uint32_t t12 = t4 ^ t11;
    const uint32_t t13 = t1 & t12;
    const uint32_t t14 = x0 ^ t13;
    const uint32_t t15 = x3 & t9;
    const uint32_t t16 = x2 | t11;
    const uint32_t t17 = t15 ^ t16;
    const uint32_t t18 = t12 ^ t17;
    x0 = t10;
    x1 = t18;
    x2 = t14;
    x3 = t5;
}

// S5: 18 operations, 6 deep.
constexpr void S5(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    const uint32_t t1 = x1 ^ x3;
    const uint32_t t2 = x0 & t1;
    const uint32_t t3 = x1 | x3;
    const uint32_t t4 = ~t3;
    const uint32_t t5 = x2 ^ t4;
    const uint32_t t6 = t2 ^ t5;
    const uint32_t t7 = t1 ^ x0;
    const uint32_t t8 = t6 | x3;
    const uint32_t t9 = t7 ^ t8;
    const uint32_t t10 = t7 | x1;
    const uint32_t t11 = t2 | t5;
    const uint32_t t12 = t10 ^ t11;
    const uint32_t t13 = t1 ^ t12;
    const uint32_t t14 = t11 | t7;
    const uint32_t t15 = t3 ^ x2;
    const uint32_t t16 = x1 & t7;
    const uint32_t t17 = t15 | t16;
    const uint32_t t18 = t14 ^ t17;
    x0 = t6;
    x1 = t9;
    x2 = t18;
    x3 = t13;
}

// S6: 18 operations, 5 deep.
constexpr void S6(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    const uint32_t t1 = x0 & x3;
    const uint32_t t2 = x1 ^ x2;
    const uint32_t t3 = t1 ^ t2;
    const uint32_t t4 = ~t3;
    const uint32_t t5 = x1 | x3;
    const uint32_t t6 = x2 ^ t5;
    const uint32_t t7 = x0 ^ x3;
    const uint32_t t8 = x1 | x2;
    const uint32_t t9 = t7 & t8;
    const uint32_t t10 = t6 ^ t9;
    const uint32_t t11 = t5 ^ x0;
    const uint32_t t12 = t7 | x1;
    const uint32_t t13 = x3 ^ t12;
    const uint32_t t14 = t4 | t13;
    const uint32_t t15 = t11 ^ t14;
    const uint32_t t16 = t7 | t2;
    const uint32_t t17 = t6 ^ t16;
    const uint32_t t18 = t14 ^ t17;
    x0 = t15;
    x1 = t4;
    x2 = t18;
    x3 = t10;
}

// S7: 19 operations, 5 deep.
constexpr void S7(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    const uint32_t t1 = x2 & x0;
    const uint32_t t2 = x1 | t1;
    const uint32_t t3 = ~x3;
    const uint32_t t4 = x0 & t3;
    const uint32_t t5 = x2 ^ t4;
    const uint32_t t6 = t2 ^ t5;
    const uint32_t t7 = x3 ^ x0;
    const uint32_t t8 = t4 ^ x1;
    const uint32_t t9 = t5 | t8;
    const uint32_t t10 = t7 ^ t9;
    const uint32_t t11 = x1 ^ x3;
    const uint32_t t12 = x1 & t7;
    const uint32_t t13 = t5 | t12;
    const uint32_t t14 = t11 ^ t13;
    const uint32_t t15 = t11 & t7;
    const uint32_t t16 = x2 | t15;
    const uint32_t t17 = t1 & x1;
    const uint32_t t18 = t3 ^ t17;
    const uint32_t t19 = t16 ^ t18;
    x0 = t19;
    x1 = t10;
    x2 = t14;
    x3 = t6;
}

// InvS0: 19 operations, 5 deep.
constexpr void InvS0(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    const uint32_t t1 = x3 ^ x2;
    const uint32_t t2 = x0 | x1;
    const uint32_t t3 = t1 ^ t2;
    const uint32_t t4 = ~t3;
    const uint32_t t5 = x1 & t1;
    const uint32_t t6 = x2 & t1;
    const uint32_t t7 = x1 ^ x2;
    const uint32_t t8 = x0 ^ t7;
    const uint32_t t9 = t6 | t8;
    const uint32_t t10 = t5 ^ t9;
    const uint32_t t11 = t4 | x3;
    const uint32_t t12 = x2 ^ x0;
    const uint32_t t13 = x2 & t12;
    const uint32_t t14 = t9 ^ t13;
    const uint32_t t15 = t11 ^ t14;
    const uint32_t t16 = t7 ^ t13;
    const uint32_t t17 = t7 & t12;
    const uint32_t t18 = t4 | t17;
    const uint32_t t19 = t16 ^ t18;
    x0 = t15;
    x1 = t10;
    x2 = t4;
    x3 = t19;
}

// InvS1: 18 operations, 5 deep.
constexpr void InvS1(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    const uint32_t t1 = x3 & x1;
    const uint32_t t2 = x3 ^ x0;
    const uint32_t t3 = t1 ^ t2;
    const uint32_t t4 = x2 ^ t3;
    const uint32_t t5 = x1 & x2;
    const uint32_t t6 = x0 & x2;
    const uint32_t t7 = ~x1;
    const uint32_t t8 = t2 ^ t7;
    const uint32_t t9 = t6 | t8;
    const uint32_t t10 = t5 ^ t9;
    const uint32_t t11 = t6 ^ t7;
    const uint32_t t12 = t5 | t11;
    const uint32_t t13 = t9 & t12;
    const uint32_t t14 = x3 ^ t13;
    const uint32_t t15 = ~x0;
    const uint32_t t16 = t8 | t15;
    const uint32_t t17 = x2 ^ t16;
    const uint32_t t18 = t13 ^ t17;
    x0 = t14;
    x1 = t18;
    x2 = t10;
    x3 = t4;
}

// InvS2: 17 operations, 5 deep.
constexpr void InvS2(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    const uint32_t t1 = x2 | x1;
    const uint32_t t2 = x3 & x1;
    const uint32_t t3 = t1 ^ t2;
    const uint32_t t4 = x0 ^ t3;
    const uint32_t t5 = x2 | x0;
    const uint32_t t6 = x1 & t5;
    const uint32_t t7 = ~x3;
    const uint32_t t8 = x2 & x0;
    const uint32_t t9 = t7 | t8;
    const uint32_t t10 = t6 ^ t9;
    const uint32_t t11 = t4 | t10;
    const uint32_t t12 = x1 ^ x2;
    const uint32_t t13 = t7 ^ t12;
    const uint32_t t14 = t11 ^ t13;
    const uint32_t t15 = x1 | x0;
    const uint32_t t16 = t9 & t15;
    const uint32_t t17 = t13 ^ t16;
    x0 = t4;
    x1 = t14;
    x2 = t17;
    x3 = t10;
}

// InvS3: 18 operations, 5 deep.
constexpr void InvS3(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    const uint32_t t1 = x3 | x0;
    const uint32_t t2 = x2 ^ x1;
    const uint32_t t3 = x3 | x2;
    const uint32_t t4 = t2 & t3;
    const uint32_t t5 = t1 ^ t4;
    const uint32_t t6 = t2 ^ x0;
    const uint32_t t7 = x1 ^ x3;
    const uint32_t t8 = x2 & t7;
    const uint32_t t9 = t6 | t8;
    const uint32_t t10 = t1 ^ t9;
    const uint32_t t11 = t1 & x1;
    const uint32_t t12 = x0 & t3;
    const uint32_t t13 = t11 ^ t12;
    const uint32_t t14 = t8 ^ t13;
    const uint32_t t15 = t9 & t12;
    const uint32_t t16 = x2 | t6;
    const uint32_t t17 = t8 ^ t16;
    const uint32_t t18 = t15 ^ t17;
    x0 = t5;
    x1 = t10;
    x2 = t14;
    x3 = t18;
}

// InvS4: 17 operations, 6 deep.
constexpr void InvS4(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    const uint32_t t1 = x3 ^ x2;
    const uint32_t t2 = x3 | x2;
    const uint32_t t3 = x1 ^ t2;
    const uint32_t t4 = x0 & t3;
    const uint32_t t5 = t1 ^ t4;
    const uint32_t t6 = x1 | x3;
    const uint32_t t7 = x0 ^ x3;
    const uint32_t t8 = t6 & t7;
    const uint32_t t9 = t3 ^ t8;
    const uint32_t t10 = x2 ^ t9;
    const uint32_t t11 = ~x0;
    const uint32_t t12 = t10 | t11;
    const uint32_t t13 = t3 ^ t12;
    const uint32_t t14 = t11 | t9;
    const uint32_t t15 = t4 | x2;
    const uint32_t t16 = t14 ^ t15;
    const uint32_t t17 = t6 ^ t16;
    x0 = t13;
    x1 = t5;
    x2 = t17;
    x3 = t9;
}

// InvS5: 18 operations, 4 deep.
constexpr void InvS5(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    const uint32_t t1 = x2 & x1;
    const uint32_t t2 = x1 & x0;
    const uint32_t t3 = x3 ^ x0;
    const uint32_t t4 = t2 | t3;
    const uint32_t t5 = t1 ^ t4;
    const uint32_t t6 = t2 | x2;
    const uint32_t t7 = ~x1;
    const uint32_t t8 = x3 & x0;
    const uint32_t t9 = t7 ^ t8;
    const uint32_t t10 = t6 ^ t9;
    const uint32_t t11 = x2 & x0;
    const uint32_t t12 = x1 | t11;
    const uint32_t t13 = t8 ^ t12;
    const uint32_t t14 = t5 ^ t13;
    const uint32_t t15 = t4 & x1;
    const uint32_t t16 = x0 ^ x2;
    const uint32_t t17 = t8 | t16;
    const uint32_t t18 = t15 ^ t17;
    x0 = t5;
    x1 = t14;
    x2 = t18;
    x3 = t10;
}

// InvS6: 19 operations, 5 deep.
constexpr void InvS6(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    const uint32_t t1 = x3 ^ x1;
    const uint32_t t2 = ~x2;
    const uint32_t t3 = x0 | t2;
    const uint32_t t4 = t1 ^ t3;
    const uint32_t t5 = x1 & x2;
    const uint32_t t6 = x0 ^ t5;
    const uint32_t t7 = t2 ^ x0;
    const uint32_t t8 = x1 | t7;
    const uint32_t t9 = t4 & t8;
    const uint32_t t10 = t6 ^ t9;
    const uint32_t t11 = x0 | x3;
    const uint32_t t12 = x0 ^ t1;
    const uint32_t t13 = x2 | t12;
    const uint32_t t14 = t11 ^ t13;
    const uint32_t t15 = t9 ^ t14;
    const uint32_t t16 = t7 & x1;
    const uint32_t t17 = x3 ^ t3;
    const uint32_t t18 = t16 | t17;
    const uint32_t t19 = t13 ^ t18;
    x0 = t15;
    x1 = t4;
    x2 = t19;
    x3 = t10;
}

// InvS7: 19 operations, 5 deep.
constexpr void InvS7(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    const uint32_t t1 = x0 | x1;
    const uint32_t t2 = x3 & t1;
    const uint32_t t3 = x0 & x1;
    const uint32_t t4 = x2 | t3;
    const uint32_t t5 = t2 ^ t4;
    const uint32_t t6 = x3 ^ x1;
    const uint32_t t7 = t3 | t6;
    const uint32_t t8 = x3 | x0;
    const uint32_t t9 = x2 & t8;
    const uint32_t t10 = t7 ^ t9;
    const uint32_t t11 = t7 ^ t4;
    const uint32_t t12 = ~x1;
    const uint32_t t13 = t9 ^ t12;
    const uint32_t t14 = t11 | t13;
    const uint32_t t15 = t1 ^ t14;
    const uint32_t t16 = t11 | t12;
    const uint32_t t17 = t4 ^ t8;
    const uint32_t t18 = t2 | t17;
    const uint32_t t19 = t16 ^ t18;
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

static_assert(Computes(S0, 0, false) && Computes(S1, 1, false) && Computes(S2, 2, false) && Computes(S3, 3, false) &&
                  Computes(S4, 4, false) && Computes(S5, 5, false) && Computes(S6, 6, false) && Computes(S7, 7, false),
              "bitslice S-boxes");
static_assert(Computes(InvS0, 0, true) && Computes(InvS1, 1, true) && Computes(InvS2, 2, true) &&
                  Computes(InvS3, 3, true) && Computes(InvS4, 4, true) && Computes(InvS5, 5, true) &&
                  Computes(InvS6, 6, true) && Computes(InvS7, 7, true),
              "bitslice inverse S-boxes");

// ---- the linear transformation ----

// The linear transformation, followed by the next round's key. The key words for x0 and x2 go in
// rotated back, before the final rotations, where they are off the path that each round waits
// for; x1 and x3 are ready earlier and take theirs at the end.
[[gnu::always_inline]] inline void TransformAddKey(const uint32_t* k, uint32_t& x0, uint32_t& x1, uint32_t& x2,
                                                   uint32_t& x3) {
    x0 = bo::rotl32(x0, 13);
    x2 = bo::rotl32(x2, 3);
    x1 ^= x0 ^ x2;
    x3 ^= x2 ^ (x0 << 3);
    x1 = bo::rotl32(x1, 1);
    x3 = bo::rotl32(x3, 7);
    x0 = bo::rotl32((x0 ^ bo::rotr32(k[0], 5)) ^ (x1 ^ x3), 5);
    x2 = bo::rotl32((x2 ^ bo::rotr32(k[2], 22)) ^ (x3 ^ (x1 << 7)), 22);
    x1 ^= k[1];
    x3 ^= k[3];
}

[[gnu::always_inline]] inline void InverseTransform(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    x2 = bo::rotr32(x2, 22);
    x0 = bo::rotr32(x0, 5);
    x2 ^= x3 ^ (x1 << 7);
    x0 ^= x1 ^ x3;
    x3 = bo::rotr32(x3, 7);
    x1 = bo::rotr32(x1, 1);
    x3 ^= x2 ^ (x0 << 3);
    x1 ^= x0 ^ x2;
    x2 = bo::rotr32(x2, 3);
    x0 = bo::rotr32(x0, 13);
}

[[gnu::always_inline]] inline void AddKey(const uint32_t* k, uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    x0 ^= k[0];
    x1 ^= k[1];
    x2 ^= k[2];
    x3 ^= k[3];
}

// S-box number n of the eight (for the key schedule).
void Sbox(int n, uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
    switch (n) {
        case 0:
            S0(x0, x1, x2, x3);
            break;
        case 1:
            S1(x0, x1, x2, x3);
            break;
        case 2:
            S2(x0, x1, x2, x3);
            break;
        case 3:
            S3(x0, x1, x2, x3);
            break;
        case 4:
            S4(x0, x1, x2, x3);
            break;
        case 5:
            S5(x0, x1, x2, x3);
            break;
        case 6:
            S6(x0, x1, x2, x3);
            break;
        default:
            S7(x0, x1, x2, x3);
            break;
    }
}

// Writes the four words little-endian as two 64-bit stores. The chaining modes read the block
// back in 8-byte pieces right away, and a load that spans two smaller stores cannot take its
// data straight from them: in CBC that stall would sit on the path from one block to the next.
inline void StoreBlock(uint8_t* out, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
    bo::store_le64(out, uint64_t(w1) << 32 | w0);
    bo::store_le64(out + 8, uint64_t(w3) << 32 | w2);
}

}  // namespace

void TDCP_serpent::Burn() {
    SecureZero(l_key, sizeof(l_key));
    TDCP_blockcipher128::Burn();
}

void TDCP_serpent::ScheduleKey(const void* Key, uint32_t Size) {
    // Words 0..7: the key with its 1 bit; words 8..139: the prekeys.
    uint32_t w[140];
    uint8_t padded[32] = {};
    std::memcpy(padded, Key, Size / 8);
    if (Size < 256)
        padded[Size / 8] |= static_cast<uint8_t>(1u << (Size % 8));
    for (int i = 0; i < 8; ++i)
        w[i] = bo::load_le32(padded + 4 * i);
    for (uint32_t i = 0; i < 132; ++i)
        w[i + 8] = bo::rotl32(w[i] ^ w[i + 3] ^ w[i + 5] ^ w[i + 7] ^ 0x9e3779b9u ^ i, 11);
    // Round key i is S-box (3 - i) mod 8 applied to prekeys 4i..4i+3.
    for (int i = 0; i < 33; ++i) {
        uint32_t* k = w + 8 + 4 * i;
        Sbox((35 - i) % 8, k[0], k[1], k[2], k[3]);
        std::memcpy(l_key + 4 * i, k, 16);
    }
    SecureZero(w, sizeof(w));
    SecureZero(padded, sizeof(padded));
}

void TDCP_serpent::EncryptECB(const void* Indata, void* Outdata) {
    RequireInitialized();
    const uint8_t* in = static_cast<const uint8_t*>(Indata);
    uint32_t x0 = bo::load_le32(in), x1 = bo::load_le32(in + 4);
    uint32_t x2 = bo::load_le32(in + 8), x3 = bo::load_le32(in + 12);
    // Rounds 0..31: key, S-box i mod 8, linear transformation (none after round 31).
    AddKey(l_key, x0, x1, x2, x3);
#pragma GCC unroll 4
    for (int i = 0; i < 32; i += 8) {
        const uint32_t* k = l_key + 4 * i;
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
    AddKey(l_key + 128, x0, x1, x2, x3);
    uint8_t* out = static_cast<uint8_t*>(Outdata);
    StoreBlock(out, x0, x1, x2, x3);
}

void TDCP_serpent::DecryptECB(const void* Indata, void* Outdata) {
    RequireInitialized();
    const uint8_t* in = static_cast<const uint8_t*>(Indata);
    uint32_t x0 = bo::load_le32(in), x1 = bo::load_le32(in + 4);
    uint32_t x2 = bo::load_le32(in + 8), x3 = bo::load_le32(in + 12);
    AddKey(l_key + 128, x0, x1, x2, x3);
    // Rounds 31..0: inverse linear transformation (none before round 31), inverse S-box, key.
#pragma GCC unroll 4
    for (int i = 24; i >= 0; i -= 8) {
        const uint32_t* k = l_key + 4 * i;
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
    uint8_t* out = static_cast<uint8_t*>(Outdata);
    StoreBlock(out, x0, x1, x2, x3);
}

bool TDCP_serpent::SelfTest() {
    // Key bytes 00..1F: the 128-bit key is the last 16, the 192-bit key the last 24; one block.
    static const uint8_t kKey[32] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                                     0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                                     0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
    static const uint8_t kPlain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                       0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    static const uint8_t kCipher[3][16] = {
        {0x96, 0xfb, 0x5a, 0x5b, 0x36, 0x83, 0x14, 0xa0, 0x19, 0xe0, 0x58, 0xf2, 0x82, 0x0d, 0xb2, 0x0f},
        {0x18, 0xf7, 0x79, 0xa2, 0xd4, 0xaf, 0x65, 0x4b, 0x99, 0x33, 0xad, 0x80, 0xc8, 0x65, 0xa9, 0x76},
        {0x28, 0x68, 0xb7, 0xa2, 0xd2, 0x8e, 0xcd, 0x5e, 0x4f, 0xde, 0xfa, 0xc3, 0xc4, 0x33, 0x00, 0x74}};
    auto cipher = std::make_unique<TDCP_serpent>(nullptr);
    bool ok = true;
    uint8_t block[16];
    for (int i = 0; i < 3; ++i) {
        const uint32_t bits = 128 + 64 * i;
        cipher->Init(kKey + 32 - bits / 8, bits, nullptr);
        cipher->EncryptECB(kPlain, block);
        ok = ok && std::memcmp(block, kCipher[i], 16) == 0;
        cipher->DecryptECB(block, block);
        cipher->Burn();
        ok = ok && std::memcmp(block, kPlain, 16) == 0;
    }
    return ok;
}
