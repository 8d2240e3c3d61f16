// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/hashes/sha1.h"

#include "crypto/hashes/unroll.h"
#include "crypto/selftest.h"
#include "platform/ByteOrder.h"

using bo::rotl32;

namespace {

#if defined(__x86_64__)
bool HasShaNi(const TCpuFeatures& f) {
    return f.ShaNi && f.Sse41;
}
#endif

// The compression routines in order of preference, the portable code last.
constexpr THashCompressor<uint32_t> kCompressors[] = {
#if defined(__x86_64__)
    {"sha-ni", Sha1CompressShaNi, HasShaNi},
#endif
    {"portable", Sha1CompressPortable},
};

}  // namespace

TImplementationFamily Sha1Implementations() {
    return DescribeImplementations("sha1", {"SHA1"}, kCompressors);
}

void TDCP_sha1::Init() {
    StartMessage(ChooseImplementation("sha1", kCompressors));
    CurrentHash[0] = 0x67452301;
    CurrentHash[1] = 0xEFCDAB89;
    CurrentHash[2] = 0x98BADCFE;
    CurrentHash[3] = 0x10325476;
    CurrentHash[4] = 0xC3D2E1F0;
}

void Sha1CompressPortable(uint32_t* State, const uint8_t* Blocks, size_t Count) {
    // The message schedule is kept as a window of its last 16 words: word j replaces word j - 16.
    uint32_t W[16];
    // The state is carried from block to block; a Count of zero leaves it unchanged.
    for (; Count > 0; --Count, Blocks += 64) {
        for (int i = 0; i < 16; ++i)
            W[i] = bo::load_be32(Blocks + 4 * i);
        uint32_t a = State[0], b = State[1], c = State[2], d = State[3], e = State[4];
        Unroll<80>([&](auto J) __attribute__((always_inline)) {
            constexpr size_t j = decltype(J)::value;
            uint32_t w;
            if constexpr (j < 16) {
                w = W[j];
            } else {
                // W[j & 15] still holds word j - 16 here. At j = 16 the inputs are slots 13, 8, 2
                // and 0, and the result then replaces slot 0.
                w = rotl32(W[(j - 3) & 15] ^ W[(j - 8) & 15] ^ W[(j - 14) & 15] ^ W[j & 15], 1);
                W[j & 15] = w;
            }
            uint32_t f, k;
            if constexpr (j < 20) {
                f = d ^ (b & (c ^ d));  // b ? c : d
                k = 0x5A827999;
            } else if constexpr (j < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if constexpr (j < 60) {
                f = (b & c) | (d & (b | c));  // majority
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            // t needs all five old registers, so it is computed before they shift along.
            const uint32_t t = rotl32(a, 5) + f + e + k + w;
            e = d;
            d = c;
            c = rotl32(b, 30);
            b = a;
            a = t;
        });
        State[0] += a;
        State[1] += b;
        State[2] += c;
        State[3] += d;
        State[4] += e;
    }
    // Each block refills W, so one wipe after the loop covers the last schedule.
    SecureZero(W, sizeof(W));
}

void TDCP_sha1::Final(void* Digest) {
    // Five words give 20 bytes; true goes with SHA-1's big-endian length and digest.
    FinishWithLengthTrailer(Digest, 5, true);
}

bool TDCP_sha1::SelfTest() {
    static const uint8_t kAbc[20] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                     0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
    // The text has 56 bytes; with the 0x80 byte and 8-byte length that makes 65, so padding spills
    // into a second block.
    static const uint8_t kTwoBlocks[20] = {0x84, 0x98, 0x3e, 0x44, 0x1c, 0x3b, 0xd2, 0x6e, 0xba, 0xae,
                                           0x4a, 0xa1, 0xf9, 0x51, 0x29, 0xe5, 0xe5, 0x46, 0x70, 0xf1};
    return HashSelfTest<TDCP_sha1>("abc", kAbc, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", kTwoBlocks);
}
