// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/hashes/md5.h"

#include "crypto/selftest.h"
#include "platform/ByteOrder.h"

using bo::rotl32;

void TDCP_md5::Init() {
    StartMessage();
    // Stored low byte first, these words read 01 23 45 67 89 ab cd ef fe dc ba 98 76 54 32 10.
    CurrentHash[0] = 0x67452301;
    CurrentHash[1] = 0xEFCDAB89;
    CurrentHash[2] = 0x98BADCFE;
    CurrentHash[3] = 0x10325476;
}

void TDCP_md5::Compress(const uint8_t* Block) { CompressBlocks(Block, 1); }

void TDCP_md5::CompressBlocks(const uint8_t* Blocks, uint32_t Count) {
    uint32_t a = CurrentHash[0], b = CurrentHash[1], c = CurrentHash[2], d = CurrentHash[3];
    // Each step adds the message word and the constant first and the round function last, so
    // that only the function and one addition wait for the previous step. G is split into two
    // masks of disjoint bits, added separately.
#define F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define H(x, y, z) ((x) ^ (y) ^ (z))
#define I(x, y, z) ((y) ^ ((x) | ~(z)))
#define STEP(f, a, b, c, d, k, t, s)             \
    a += bo::load_le32(p + 4 * (k)) + (t);       \
    a += f(b, c, d);                             \
    a = b + rotl32(a, s)
#define STEPG(a, b, c, d, k, t, s)               \
    a += bo::load_le32(p + 4 * (k)) + (t);       \
    a += (c) & ~(d);                             \
    a += (b) & (d);                              \
    a = b + rotl32(a, s)
    for (const uint8_t* p = Blocks; Count > 0; --Count, p += 64) {
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
        STEP(F, a, b, c, d, 0, 0xd76aa478, 7);
        STEP(F, d, a, b, c, 1, 0xe8c7b756, 12);
        STEP(F, c, d, a, b, 2, 0x242070db, 17);
        STEP(F, b, c, d, a, 3, 0xc1bdceee, 22);
        STEP(F, a, b, c, d, 4, 0xf57c0faf, 7);
        STEP(F, d, a, b, c, 5, 0x4787c62a, 12);
        STEP(F, c, d, a, b, 6, 0xa8304613, 17);
        STEP(F, b, c, d, a, 7, 0xfd469501, 22);
        STEP(F, a, b, c, d, 8, 0x698098d8, 7);
        STEP(F, d, a, b, c, 9, 0x8b44f7af, 12);
        STEP(F, c, d, a, b, 10, 0xffff5bb1, 17);
        STEP(F, b, c, d, a, 11, 0x895cd7be, 22);
        STEP(F, a, b, c, d, 12, 0x6b901122, 7);
        STEP(F, d, a, b, c, 13, 0xfd987193, 12);
        STEP(F, c, d, a, b, 14, 0xa679438e, 17);
        STEP(F, b, c, d, a, 15, 0x49b40821, 22);

        STEPG(a, b, c, d, 1, 0xf61e2562, 5);
        STEPG(d, a, b, c, 6, 0xc040b340, 9);
        STEPG(c, d, a, b, 11, 0x265e5a51, 14);
        STEPG(b, c, d, a, 0, 0xe9b6c7aa, 20);
        STEPG(a, b, c, d, 5, 0xd62f105d, 5);
        STEPG(d, a, b, c, 10, 0x02441453, 9);
        STEPG(c, d, a, b, 15, 0xd8a1e681, 14);
        STEPG(b, c, d, a, 4, 0xe7d3fbc8, 20);
        STEPG(a, b, c, d, 9, 0x21e1cde6, 5);
        STEPG(d, a, b, c, 14, 0xc33707d6, 9);
        STEPG(c, d, a, b, 3, 0xf4d50d87, 14);
        STEPG(b, c, d, a, 8, 0x455a14ed, 20);
        STEPG(a, b, c, d, 13, 0xa9e3e905, 5);
        STEPG(d, a, b, c, 2, 0xfcefa3f8, 9);
        STEPG(c, d, a, b, 7, 0x676f02d9, 14);
        STEPG(b, c, d, a, 12, 0x8d2a4c8a, 20);

        STEP(H, a, b, c, d, 5, 0xfffa3942, 4);
        STEP(H, d, a, b, c, 8, 0x8771f681, 11);
        STEP(H, c, d, a, b, 11, 0x6d9d6122, 16);
        STEP(H, b, c, d, a, 14, 0xfde5380c, 23);
        STEP(H, a, b, c, d, 1, 0xa4beea44, 4);
        STEP(H, d, a, b, c, 4, 0x4bdecfa9, 11);
        STEP(H, c, d, a, b, 7, 0xf6bb4b60, 16);
        STEP(H, b, c, d, a, 10, 0xbebfbc70, 23);
        STEP(H, a, b, c, d, 13, 0x289b7ec6, 4);
        STEP(H, d, a, b, c, 0, 0xeaa127fa, 11);
        STEP(H, c, d, a, b, 3, 0xd4ef3085, 16);
        STEP(H, b, c, d, a, 6, 0x04881d05, 23);
        STEP(H, a, b, c, d, 9, 0xd9d4d039, 4);
        STEP(H, d, a, b, c, 12, 0xe6db99e5, 11);
        STEP(H, c, d, a, b, 15, 0x1fa27cf8, 16);
        STEP(H, b, c, d, a, 2, 0xc4ac5665, 23);

        STEP(I, a, b, c, d, 0, 0xf4292244, 6);
        STEP(I, d, a, b, c, 7, 0x432aff97, 10);
        STEP(I, c, d, a, b, 14, 0xab9423a7, 15);
        STEP(I, b, c, d, a, 5, 0xfc93a039, 21);
        STEP(I, a, b, c, d, 12, 0x655b59c3, 6);
        STEP(I, d, a, b, c, 3, 0x8f0ccc92, 10);
        STEP(I, c, d, a, b, 10, 0xffeff47d, 15);
        STEP(I, b, c, d, a, 1, 0x85845dd1, 21);
        STEP(I, a, b, c, d, 8, 0x6fa87e4f, 6);
        STEP(I, d, a, b, c, 15, 0xfe2ce6e0, 10);
        STEP(I, c, d, a, b, 6, 0xa3014314, 15);
        STEP(I, b, c, d, a, 13, 0x4e0811a1, 21);
        STEP(I, a, b, c, d, 4, 0xf7537e82, 6);
        STEP(I, d, a, b, c, 11, 0xbd3af235, 10);
        STEP(I, c, d, a, b, 2, 0x2ad7d2bb, 15);
        STEP(I, b, c, d, a, 9, 0xeb86d391, 21);
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
#undef F
#undef H
#undef I
#undef STEP
#undef STEPG
    CurrentHash[0] = a;
    CurrentHash[1] = b;
    CurrentHash[2] = c;
    CurrentHash[3] = d;
}

void TDCP_md5::Final(void* Digest) { FinishWithLengthTrailer(Digest, 4, false); }

bool TDCP_md5::SelfTest() {
    static const uint8_t kAbc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                     0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    static const uint8_t kAlphabet[16] = {0xc3, 0xfc, 0xd3, 0xd7, 0x61, 0x92, 0xe4, 0x00,
                                          0x7d, 0xfb, 0x49, 0x6c, 0xca, 0x67, 0xe1, 0x3b};
    return HashSelfTest<TDCP_md5>("abc", kAbc, "abcdefghijklmnopqrstuvwxyz", kAlphabet);
}
