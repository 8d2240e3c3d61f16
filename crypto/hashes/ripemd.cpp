// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/hashes/ripemd.h"

#include "crypto/selftest.h"
#include "crypto/hashes/unroll.h"
#include "platform/ByteOrder.h"

using bo::rotl32;

namespace {

// Message word read by each step of the left line (kR) and of the right line (kRP); RIPEMD-128
// uses the first 64 steps of both.
constexpr uint8_t kR[80] = {
    0, 1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15,  //
    7, 4,  13, 1,  10, 6,  15, 3,  12, 0, 9,  5,  2,  14, 11, 8,   //
    3, 10, 14, 4,  9,  15, 8,  1,  2,  7, 0,  6,  13, 11, 5,  12,  //
    1, 9,  11, 10, 0,  8,  12, 4,  13, 3, 7,  15, 14, 5,  6,  2,   //
    4, 0,  5,  9,  7,  12, 2,  10, 14, 1, 3,  8,  11, 6,  15, 13,
};
// The first row is (5 + 9i) mod 16. Each later row sends the row above through the second row of
// kR: 5 becomes kR[16 + 5] = 6, and 14 becomes kR[16 + 14] = 11.
constexpr uint8_t kRP[80] = {
    5,  14, 7,  0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12,  //
    6,  11, 3,  7, 0, 13, 5,  10, 14, 15, 8,  12, 4,  9,  1,  2,   //
    15, 5,  1,  3, 7, 14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13,  //
    8,  6,  4,  1, 3, 11, 15, 0,  5,  12, 2,  13, 9,  7,  10, 14,  //
    12, 15, 10, 4, 1, 5,  8,  7,  6,  2,  13, 14, 0,  3,  9,  11,
};
// Left rotation of each step, left line (kS) and right line (kSP).
constexpr uint8_t kS[80] = {
    11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,   //
    7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15, 9,  11, 7,  13, 12,  //
    11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,   //
    11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,  8,  6,  5,  12,  //
    9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6,
};
// Within a round a message word gets the same rotation in both lines: in the first, word 5 turns
// by 8 at left step 5 and at right step 0. The two tables must therefore change together with kR
// and kRP.
constexpr uint8_t kSP[80] = {
    8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,   //
    9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12, 7,  6,  15, 13, 11,  //
    9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,   //
    15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,  12, 5,  15, 8,   //
    8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11,
};
// Round constants: left line (both hashes), and the right lines of RIPEMD-160 and RIPEMD-128.
constexpr uint32_t kK[5] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E};
constexpr uint32_t kK160P[5] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9, 0x00000000};
// Not a prefix of kK160P: the last right-hand round has constant zero in either hash, and for
// RIPEMD-128 that is the fourth round.
constexpr uint32_t kK128P[4] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000};

// The five Boolean functions, by round of the left line (the right lines take them in reverse).
template <size_t Round>
[[gnu::always_inline]] inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
    if constexpr (Round == 0)
        return x ^ y ^ z;
    else if constexpr (Round == 1)
        return z ^ (x & (y ^ z));  // x ? y : z
    else if constexpr (Round == 2)
        return (x | ~y) ^ z;
    else if constexpr (Round == 3)
        return y ^ (z & (x ^ y));  // z ? x : y
    else
        return x ^ (y | ~z);
}

}  // namespace

void TDCP_ripemd128::Init() {
    StartMessage();
    CurrentHash[0] = 0x67452301;
    CurrentHash[1] = 0xEFCDAB89;
    CurrentHash[2] = 0x98BADCFE;
    CurrentHash[3] = 0x10325476;
}

void TDCP_ripemd128::Compress(const uint8_t* Block) {
    uint32_t X[16];
    for (int i = 0; i < 16; ++i)
        X[i] = bo::load_le32(Block + 4 * i);
    uint32_t a = CurrentHash[0], b = CurrentHash[1], c = CurrentHash[2], d = CurrentHash[3];
    // Both lines start from the same state and stay separate until the final additions.
    uint32_t ap = a, bp = b, cp = c, dp = d;
    // Both lines advance one step at a time, which gives the processor two independent chains.
    Unroll<64>([&](auto J) __attribute__((always_inline)) {
        // The step number is carried in J's type, so it is a compile-time constant and round can
        // serve as a template argument of F.
        constexpr size_t j = decltype(J)::value;
        constexpr size_t round = j / 16;
        uint32_t t = rotl32(a + F<round>(b, c, d) + X[kR[j]] + kK[round], kS[j]);
        a = d;
        d = c;
        c = b;
        b = t;
        // The right line takes the functions backwards: steps 0 to 15 use F<3> while the left uses
        // F<0>, and steps 48 to 63 the reverse.
        t = rotl32(ap + F<3 - round>(bp, cp, dp) + X[kRP[j]] + kK128P[round], kSP[j]);
        ap = dp;
        dp = cp;
        cp = bp;
        bp = t;
    });
    // Each new word is the old word after it, cyclically, plus one register from each line. The
    // new word 0 waits in t because the old one is still needed for word 3.
    const uint32_t t = CurrentHash[1] + c + dp;
    CurrentHash[1] = CurrentHash[2] + d + ap;
    CurrentHash[2] = CurrentHash[3] + a + bp;
    CurrentHash[3] = CurrentHash[0] + b + cp;
    CurrentHash[0] = t;
    SecureZero(X, sizeof(X));
}

void TDCP_ripemd128::Final(void* Digest) { FinishWithLengthTrailer(Digest, 4, false); }

bool TDCP_ripemd128::SelfTest() {
    static const uint8_t kA[16] = {0x86, 0xbe, 0x7a, 0xfa, 0x33, 0x9d, 0x0f, 0xc7,
                                   0xcf, 0xc7, 0x85, 0xe7, 0x2f, 0x57, 0x8d, 0x33};
    static const uint8_t kAlphabet[16] = {0xfd, 0x2a, 0xa6, 0x07, 0xf7, 0x1d, 0xc8, 0xf5,
                                          0x10, 0x71, 0x49, 0x22, 0xb3, 0x71, 0x83, 0x4e};
    return HashSelfTest<TDCP_ripemd128>("a", kA, "abcdefghijklmnopqrstuvwxyz", kAlphabet);
}

// The first four words are those of RIPEMD-128; the fifth extends the state to 160 bits.
void TDCP_ripemd160::Init() {
    StartMessage();
    CurrentHash[0] = 0x67452301;
    CurrentHash[1] = 0xEFCDAB89;
    CurrentHash[2] = 0x98BADCFE;
    CurrentHash[3] = 0x10325476;
    CurrentHash[4] = 0xC3D2E1F0;
}

void TDCP_ripemd160::Compress(const uint8_t* Block) {
    uint32_t X[16];
    for (int i = 0; i < 16; ++i)
        X[i] = bo::load_le32(Block + 4 * i);
    uint32_t a = CurrentHash[0], b = CurrentHash[1], c = CurrentHash[2], d = CurrentHash[3], e = CurrentHash[4];
    uint32_t ap = a, bp = b, cp = c, dp = d, ep = e;
    Unroll<80>([&](auto J) __attribute__((always_inline)) {
        constexpr size_t j = decltype(J)::value;
        constexpr size_t round = j / 16;
        // The fifth register is added after the rotation, so it enters the new value unrotated.
        uint32_t t = rotl32(a + F<round>(b, c, d) + X[kR[j]] + kK[round], kS[j]) + e;
        a = e;
        e = d;
        // The extra turn by 10 happens as c moves into d. The moves run from the oldest register
        // to the newest, so each value is read before it is overwritten.
        d = rotl32(c, 10);
        c = b;
        b = t;
        t = rotl32(ap + F<4 - round>(bp, cp, dp) + X[kRP[j]] + kK160P[round], kSP[j]) + ep;
        ap = ep;
        ep = dp;
        dp = rotl32(cp, 10);
        cp = bp;
        bp = t;
    });
    // The same cyclic crossing over five words: word 0 becomes old word 1 + c + dp, and word 4
    // wraps round to old word 0, which is why t is stored last.
    const uint32_t t = CurrentHash[1] + c + dp;
    CurrentHash[1] = CurrentHash[2] + d + ep;
    CurrentHash[2] = CurrentHash[3] + e + ap;
    CurrentHash[3] = CurrentHash[4] + a + bp;
    CurrentHash[4] = CurrentHash[0] + b + cp;
    CurrentHash[0] = t;
    SecureZero(X, sizeof(X));
}

// Five state words make the 20-byte digest; false goes with the little-endian layout, where SHA-1
// passes true.
void TDCP_ripemd160::Final(void* Digest) { FinishWithLengthTrailer(Digest, 5, false); }

bool TDCP_ripemd160::SelfTest() {
    static const uint8_t kA[20] = {0x0b, 0xdc, 0x9d, 0x2d, 0x25, 0x6b, 0x3e, 0xe9, 0xda, 0xae,
                                   0x34, 0x7b, 0xe6, 0xf4, 0xdc, 0x83, 0x5a, 0x46, 0x7f, 0xfe};
    static const uint8_t kAlphabet[20] = {0xf7, 0x1c, 0x27, 0x10, 0x9c, 0x69, 0x2c, 0x1b, 0x56, 0xbb,
                                          0xdc, 0xeb, 0x5b, 0x9d, 0x28, 0x65, 0xb3, 0x70, 0x8d, 0xbc};
    return HashSelfTest<TDCP_ripemd160>("a", kA, "abcdefghijklmnopqrstuvwxyz", kAlphabet);
}
