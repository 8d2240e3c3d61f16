// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/hashes/sha256.h"

#include "crypto/hashes/unroll.h"
#include "crypto/selftest.h"
#include "platform/ByteOrder.h"

using bo::rotr32;

// The SHA extensions routine loads four entries at a time starting at 4 * G, so it depends on this
// order too.
alignas(16) constexpr uint32_t kSha256RoundConstants[64] = {
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
    0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
    0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
    0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
    0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
    0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2,
};

namespace {

#if defined(__x86_64__)
bool HasShaNi(const TCpuFeatures& f) {
    return f.ShaNi && f.Sse41;
}
#endif

// The compression routines in order of preference, the portable code last.
constexpr THashCompressor<uint32_t> kCompressors[] = {
#if defined(__x86_64__)
    {"sha-ni", Sha256CompressShaNi, HasShaNi},
#endif
    {"portable", Sha256CompressPortable},
};

}  // namespace

TImplementationFamily Sha256Implementations() {
    return DescribeImplementations("sha256", {"SHA256"}, kCompressors);
}

void TDCP_sha256::Init() {
    StartMessage(ChooseImplementation("sha256", kCompressors));
    // First 32 bits of the fractional parts of the square roots of the first eight primes.
    CurrentHash[0] = 0x6A09E667;
    CurrentHash[1] = 0xBB67AE85;
    CurrentHash[2] = 0x3C6EF372;
    CurrentHash[3] = 0xA54FF53A;
    CurrentHash[4] = 0x510E527F;
    CurrentHash[5] = 0x9B05688C;
    CurrentHash[6] = 0x1F83D9AB;
    CurrentHash[7] = 0x5BE0CD19;
}

void Sha256CompressPortable(uint32_t* State, const uint8_t* Blocks, size_t Count) {
    // The message schedule is kept as a window of its last 16 words: word j replaces word j - 16.
    uint32_t W[16];
    // A Count of zero leaves State untouched. Each block starts from the State the previous one
    // left, so blocks must be taken in order.
    for (; Count > 0; --Count, Blocks += 64) {
        for (int i = 0; i < 16; ++i)
            W[i] = bo::load_be32(Blocks + 4 * i);
        uint32_t a = State[0], b = State[1], c = State[2], d = State[3];
        uint32_t e = State[4], f = State[5], g = State[6], h = State[7];
        Unroll<64>([&](auto J) __attribute__((always_inline)) {
            constexpr size_t j = decltype(J)::value;
            uint32_t w;
            if constexpr (j < 16) {
                w = W[j];
            } else {
                // The mask finds older words in the window: at j = 20, w15 is word 5 in slot 5,
                // and w2 is word 18, which took slot 2 from word 2.
                const uint32_t w15 = W[(j - 15) & 15], w2 = W[(j - 2) & 15];
                const uint32_t s0 = rotr32(w15, 7) ^ rotr32(w15, 18) ^ (w15 >> 3);
                const uint32_t s1 = rotr32(w2, 17) ^ rotr32(w2, 19) ^ (w2 >> 10);
                // Slot j & 15 still holds word j - 16 here, so it must be read before the store
                // replaces it.
                w = W[j & 15] + s0 + W[(j - 7) & 15] + s1;
                W[j & 15] = w;
            }
            const uint32_t t1 =
                h + (rotr32(e, 6) ^ rotr32(e, 11) ^ rotr32(e, 25)) + (g ^ (e & (f ^ g))) + kSha256RoundConstants[j] + w;
            // The last term is the majority of a, b and c: b is flipped only where it differs from
            // both others.
            const uint32_t t2 = (rotr32(a, 2) ^ rotr32(a, 13) ^ rotr32(a, 22)) + (((a ^ b) & (b ^ c)) ^ b);
            // Shifting runs from h back to a so that each variable takes its neighbour's old
            // value; e needs d before d is overwritten.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        });
        State[0] += a;
        State[1] += b;
        State[2] += c;
        State[3] += d;
        State[4] += e;
        State[5] += f;
        State[6] += g;
        State[7] += h;
    }
    SecureZero(W, sizeof(W));
}

void TDCP_sha256::Final(void* Digest) {
    FinishWithLengthTrailer(Digest, 8, true);
}

bool TDCP_sha256::SelfTest() {
    static const uint8_t kAbc[32] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                                     0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                                     0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    static const uint8_t kTwoBlocks[32] = {0x24, 0x8d, 0x6a, 0x61, 0xd2, 0x06, 0x38, 0xb8, 0xe5, 0xc0, 0x26,
                                           0x93, 0x0c, 0x3e, 0x60, 0x39, 0xa3, 0x3c, 0xe4, 0x59, 0x64, 0xff,
                                           0x21, 0x67, 0xf6, 0xec, 0xed, 0xd4, 0x19, 0xdb, 0x06, 0xc1};
    // The second message has 56 bytes; with the padding byte and the 8-byte length that makes 65,
    // so it needs a second block.
    return HashSelfTest<TDCP_sha256>("abc", kAbc, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                                     kTwoBlocks);
}
