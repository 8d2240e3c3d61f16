/*
 * Computes MD4 digests. Init loads the four-word starting state, Compress folds one 64-byte block
 * into it through 48 steps, and Final turns the finished state into the digest, so each message
 * has to begin with Init. SelfTest runs that whole path on two known texts.
 */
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

void TDCP_md4::Compress(const uint8_t* Block) {
    uint32_t X[16];
    for (int i = 0; i < 16; ++i)
        X[i] = bo::load_le32(Block + 4 * i);
    uint32_t a = CurrentHash[0], b = CurrentHash[1], c = CurrentHash[2], d = CurrentHash[3];

#define F(x, y, z) (((x) & (y)) | (~(x) & (z)))
#define G(x, y, z) (((x) & (y)) | ((x) & (z)) | ((y) & (z)))
#define H(x, y, z) ((x) ^ (y) ^ (z))
// A step overwrites only its first argument, so the calls rotate the register names instead of
// moving values; after four steps the roles are back in place, which is why the loops work in
// groups of four.
#define R1(a, b, c, d, k, s) a = rotl32(a + F(b, c, d) + X[k], s)
#define R2(a, b, c, d, k, s) a = rotl32(a + G(b, c, d) + X[k] + 0x5A827999u, s)
#define R3(a, b, c, d, k, s) a = rotl32(a + H(b, c, d) + X[k] + 0x6ED9EBA1u, s)
    for (int i = 0; i < 16; i += 4) {
        R1(a, b, c, d, i, 3);
        R1(d, a, b, c, i + 1, 7);
        R1(c, d, a, b, i + 2, 11);
        R1(b, c, d, a, i + 3, 19);
    }
    // Round 2 reads the words by columns: 0, 4, 8, 12, then 1, 5, 9, 13.
    for (int i = 0; i < 4; ++i) {
        R2(a, b, c, d, i, 3);
        R2(d, a, b, c, i + 4, 5);
        R2(c, d, a, b, i + 8, 9);
        R2(b, c, d, a, i + 12, 13);
    }
    // Two-bit reversal of 0 to 3, so round 3 reads words 0, 8, 4, 12, then 2, 10, 6, 14.
    static constexpr int kOrder3[4] = {0, 2, 1, 3};
    for (int i : kOrder3) {
        R3(a, b, c, d, i, 3);
        R3(d, a, b, c, i + 8, 9);
        R3(c, d, a, b, i + 4, 11);
        R3(b, c, d, a, i + 12, 15);
    }
#undef F
#undef G
#undef H
#undef R1
#undef R2
#undef R3
    CurrentHash[0] += a;
    CurrentHash[1] += b;
    CurrentHash[2] += c;
    CurrentHash[3] += d;
    SecureZero(X, sizeof(X));
}

void TDCP_md4::Final(void* Digest) { FinishWithLengthTrailer(Digest, 4, false); }

bool TDCP_md4::SelfTest() {
    static const uint8_t kAbc[16] = {0xa4, 0x48, 0x01, 0x7a, 0xaf, 0x21, 0xd8, 0x52,
                                     0x5f, 0xc1, 0x0a, 0xe8, 0x7a, 0xa6, 0x72, 0x9d};
    static const uint8_t kAlphabet[16] = {0xd7, 0x9e, 0x1c, 0x30, 0x8a, 0xa5, 0xbb, 0xcd,
                                          0xee, 0xa8, 0xed, 0x63, 0xdf, 0x41, 0x2d, 0xa9};
    return HashSelfTest<TDCP_md4>("abc", kAbc, "abcdefghijklmnopqrstuvwxyz", kAlphabet);
}
