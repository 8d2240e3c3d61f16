// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/hashes/md4.h"

#include "crypto/selftest.h"
#include "platform/ByteOrder.h"

using bo::rotl32;

void TDCP_md4::Init() {
    StartMessage();
    CurrentHash[0] = 0x67452301;
    CurrentHash[1] = 0xEFCDAB89;
    CurrentHash[2] = 0x98BADCFE;
    CurrentHash[3] = 0x10325476;
}

void TDCP_md4::Compress(const uint8_t* Block) { CompressBlocks(Block, 1); }

void TDCP_md4::CompressBlocks(const uint8_t* Blocks, uint32_t Count) {
    uint32_t a = CurrentHash[0], b = CurrentHash[1], c = CurrentHash[2], d = CurrentHash[3];
    // Each step adds the message word and the constant first and the round function last, so
    // that only the function and one addition wait for the previous step.
#define X(k) bo::load_le32(p + 4 * (k))
#define F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define G(x, y, z) (((x) & ((y) | (z))) | ((y) & (z)))
#define H(x, y, z) ((x) ^ (y) ^ (z))
#define R1(a, b, c, d, k, s) a += X(k), a = rotl32(a + F(b, c, d), s)
#define R2(a, b, c, d, k, s) a += X(k) + 0x5A827999u, a = rotl32(a + G(b, c, d), s)
#define R3(a, b, c, d, k, s) a += X(k) + 0x6ED9EBA1u, a = rotl32(a + H(b, c, d), s)
    for (const uint8_t* p = Blocks; Count > 0; --Count, p += 64) {
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
        R1(a, b, c, d, 0, 3);
        R1(d, a, b, c, 1, 7);
        R1(c, d, a, b, 2, 11);
        R1(b, c, d, a, 3, 19);
        R1(a, b, c, d, 4, 3);
        R1(d, a, b, c, 5, 7);
        R1(c, d, a, b, 6, 11);
        R1(b, c, d, a, 7, 19);
        R1(a, b, c, d, 8, 3);
        R1(d, a, b, c, 9, 7);
        R1(c, d, a, b, 10, 11);
        R1(b, c, d, a, 11, 19);
        R1(a, b, c, d, 12, 3);
        R1(d, a, b, c, 13, 7);
        R1(c, d, a, b, 14, 11);
        R1(b, c, d, a, 15, 19);

        R2(a, b, c, d, 0, 3);
        R2(d, a, b, c, 4, 5);
        R2(c, d, a, b, 8, 9);
        R2(b, c, d, a, 12, 13);
        R2(a, b, c, d, 1, 3);
        R2(d, a, b, c, 5, 5);
        R2(c, d, a, b, 9, 9);
        R2(b, c, d, a, 13, 13);
        R2(a, b, c, d, 2, 3);
        R2(d, a, b, c, 6, 5);
        R2(c, d, a, b, 10, 9);
        R2(b, c, d, a, 14, 13);
        R2(a, b, c, d, 3, 3);
        R2(d, a, b, c, 7, 5);
        R2(c, d, a, b, 11, 9);
        R2(b, c, d, a, 15, 13);

        R3(a, b, c, d, 0, 3);
        R3(d, a, b, c, 8, 9);
        R3(c, d, a, b, 4, 11);
        R3(b, c, d, a, 12, 15);
        R3(a, b, c, d, 2, 3);
        R3(d, a, b, c, 10, 9);
        R3(c, d, a, b, 6, 11);
        R3(b, c, d, a, 14, 15);
        R3(a, b, c, d, 1, 3);
        R3(d, a, b, c, 9, 9);
        R3(c, d, a, b, 5, 11);
        R3(b, c, d, a, 13, 15);
        R3(a, b, c, d, 3, 3);
        R3(d, a, b, c, 11, 9);
        R3(c, d, a, b, 7, 11);
        R3(b, c, d, a, 15, 15);
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
#undef X
#undef F
#undef G
#undef H
#undef R1
#undef R2
#undef R3
    CurrentHash[0] = a;
    CurrentHash[1] = b;
    CurrentHash[2] = c;
    CurrentHash[3] = d;
}

void TDCP_md4::Final(void* Digest) { FinishWithLengthTrailer(Digest, 4, false); }

bool TDCP_md4::SelfTest() {
    static const uint8_t kAbc[16] = {0xa4, 0x48, 0x01, 0x7a, 0xaf, 0x21, 0xd8, 0x52,
                                     0x5f, 0xc1, 0x0a, 0xe8, 0x7a, 0xa6, 0x72, 0x9d};
    static const uint8_t kAlphabet[16] = {0xd7, 0x9e, 0x1c, 0x30, 0x8a, 0xa5, 0xbb, 0xcd,
                                          0xee, 0xa8, 0xed, 0x63, 0xdf, 0x41, 0x2d, 0xa9};
    return HashSelfTest<TDCP_md4>("abc", kAbc, "abcdefghijklmnopqrstuvwxyz", kAlphabet);
}
