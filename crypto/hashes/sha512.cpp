// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/hashes/sha512.h"

#include "crypto/selftest.h"
#include "platform/ByteOrder.h"

using bo::rotr64;

// The AVX2 routine reads entries 2 * row and 2 * row + 1 together, so it relies on this order as
// STEP does. The upper halves of the first 64 entries equal the SHA-256 constants, as in
// 0x428A2F98.
alignas(32) constexpr uint64_t kSha512RoundConstants[80] = {
    0x428A2F98D728AE22, 0x7137449123EF65CD, 0xB5C0FBCFEC4D3B2F, 0xE9B5DBA58189DBBC, 0x3956C25BF348B538,
    0x59F111F1B605D019, 0x923F82A4AF194F9B, 0xAB1C5ED5DA6D8118, 0xD807AA98A3030242, 0x12835B0145706FBE,
    0x243185BE4EE4B28C, 0x550C7DC3D5FFB4E2, 0x72BE5D74F27B896F, 0x80DEB1FE3B1696B1, 0x9BDC06A725C71235,
    0xC19BF174CF692694, 0xE49B69C19EF14AD2, 0xEFBE4786384F25E3, 0x0FC19DC68B8CD5B5, 0x240CA1CC77AC9C65,
    0x2DE92C6F592B0275, 0x4A7484AA6EA6E483, 0x5CB0A9DCBD41FBD4, 0x76F988DA831153B5, 0x983E5152EE66DFAB,
    0xA831C66D2DB43210, 0xB00327C898FB213F, 0xBF597FC7BEEF0EE4, 0xC6E00BF33DA88FC2, 0xD5A79147930AA725,
    0x06CA6351E003826F, 0x142929670A0E6E70, 0x27B70A8546D22FFC, 0x2E1B21385C26C926, 0x4D2C6DFC5AC42AED,
    0x53380D139D95B3DF, 0x650A73548BAF63DE, 0x766A0ABB3C77B2A8, 0x81C2C92E47EDAEE6, 0x92722C851482353B,
    0xA2BFE8A14CF10364, 0xA81A664BBC423001, 0xC24B8B70D0F89791, 0xC76C51A30654BE30, 0xD192E819D6EF5218,
    0xD69906245565A910, 0xF40E35855771202A, 0x106AA07032BBD1B8, 0x19A4C116B8D2D0C8, 0x1E376C085141AB53,
    0x2748774CDF8EEB99, 0x34B0BCB5E19B48A8, 0x391C0CB3C5C95A63, 0x4ED8AA4AE3418ACB, 0x5B9CCA4F7763E373,
    0x682E6FF3D6B2B8A3, 0x748F82EE5DEFB2FC, 0x78A5636F43172F60, 0x84C87814A1F0AB72, 0x8CC702081A6439EC,
    0x90BEFFFA23631E28, 0xA4506CEBDE82BDE9, 0xBEF9A3F7B2C67915, 0xC67178F2E372532B, 0xCA273ECEEA26619C,
    0xD186B8C721C0C207, 0xEADA7DD6CDE0EB1E, 0xF57D4F7FEE6ED178, 0x06F067AA72176FBA, 0x0A637DC5A2C898A6,
    0x113F9804BEF90DAE, 0x1B710B35131C471B, 0x28DB77F523047D84, 0x32CAAB7B40C72493, 0x3C9EBE0A15C9BEBC,
    0x431D67C49C100D4C, 0x4CC5D4BECB3E42B6, 0x597F299CFC657E2A, 0x5FCB6FAB3AD6FAEC, 0x6C44198C4A475817,
};

namespace {

#if defined(__x86_64__)
bool HasAvx2Bmi2(const TCpuFeatures& f) {
    return f.Avx2 && f.Bmi2;
}
#endif

// The compression routines in order of preference, the portable code last.
constexpr THashCompressor<uint64_t> kCompressors[] = {
#if defined(__x86_64__)
    {"avx2", Sha512CompressAvx2, HasAvx2Bmi2},
#endif
    {"portable", Sha512CompressPortable},
};

// Bits of x choose between y and z: with x = 1100, y = 1010 and z = 0110, the upper two bits come
// from y and the lower two from z, giving 1010.
inline uint64_t Ch(uint64_t x, uint64_t y, uint64_t z) {
    return z ^ (x & (y ^ z));
}
// A result bit is set where at least two inputs have it: 1100, 1010 and 0110 give 1110.
inline uint64_t Maj(uint64_t x, uint64_t y, uint64_t z) {
    return (x & y) | (z & (x | y));
}
inline uint64_t Sigma0(uint64_t x) {
    return rotr64(x, 28) ^ rotr64(x, 34) ^ rotr64(x, 39);
}
inline uint64_t Sigma1(uint64_t x) {
    return rotr64(x, 14) ^ rotr64(x, 18) ^ rotr64(x, 41);
}
// Used on schedule words, whereas Sigma0 works on the variable a; the names differ only in case.
// The last term is a shift, not a rotation, so the low seven bits drop out of it.
inline uint64_t sigma0(uint64_t x) {
    return rotr64(x, 1) ^ rotr64(x, 8) ^ (x >> 7);
}
inline uint64_t sigma1(uint64_t x) {
    return rotr64(x, 19) ^ rotr64(x, 61) ^ (x >> 6);
}

}  // namespace

TImplementationFamily Sha512Implementations() {
    return DescribeImplementations("sha512", {"SHA384", "SHA512"}, kCompressors);
}

// State is updated in place, and Blocks must hold 128 * Count bytes. A Count of zero changes
// nothing in State.
void Sha512CompressPortable(uint64_t* State, const uint8_t* Blocks, size_t Count) {
    // One step; the eight working variables rotate by renaming, not by moving values.
#define STEP(a, b, c, d, e, f, g, h, t, w)                                              \
    do {                                                                                \
        const uint64_t t1 = h + Sigma1(e) + Ch(e, f, g) + kSha512RoundConstants[t] + w; \
        d += t1;                                                                        \
        h = t1 + Sigma0(a) + Maj(a, b, c);                                              \
    } while (0)
// For word t in slot i = t % 16, the slot still holds word t - 16, and offsets 14, 9 and 1 reach
// words t - 2, t - 7 and t - 15. It modifies W, so it must be evaluated exactly once per step and
// in order; STEP therefore names w only once.
#define EXPAND(i) (W[(i)&15] += sigma1(W[((i) + 14) & 15]) + W[((i) + 9) & 15] + sigma0(W[((i) + 1) & 15]))
// Each line moves the names along by one, so the variable just written as h serves as a in the
// next step. After eight steps the names are back where they began, and the macro can simply be
// repeated.
#define EIGHT(t, w)                              \
    STEP(a, b, c, d, e, f, g, h, (t) + 0, w(0)); \
    STEP(h, a, b, c, d, e, f, g, (t) + 1, w(1)); \
    STEP(g, h, a, b, c, d, e, f, (t) + 2, w(2)); \
    STEP(f, g, h, a, b, c, d, e, (t) + 3, w(3)); \
    STEP(e, f, g, h, a, b, c, d, (t) + 4, w(4)); \
    STEP(d, e, f, g, h, a, b, c, (t) + 5, w(5)); \
    STEP(c, d, e, f, g, h, a, b, (t) + 6, w(6)); \
    STEP(b, c, d, e, f, g, h, a, (t) + 7, w(7))
// EIGHT takes one of these macro names as w and calls it with 0 to 7; the HI forms add 8 to reach
// the second half of the ring.
#define PLAIN_LO(j) W[j]
#define PLAIN_HI(j) W[(j) + 8]
#define EXPAND_LO(j) EXPAND(j)
#define EXPAND_HI(j) EXPAND((j) + 8)

    // The message schedule is kept as a ring of 16 words: word t (t >= 16) replaces word t - 16.
    uint64_t W[16];
    for (; Count > 0; --Count, Blocks += 128) {
        for (int i = 0; i < 16; ++i)
            W[i] = bo::load_be64(Blocks + 8 * i);
        // The steps work on copies because the values in State are needed again for the additions
        // at the end of the block.
        uint64_t a = State[0], b = State[1], c = State[2], d = State[3];
        uint64_t e = State[4], f = State[5], g = State[6], h = State[7];
        EIGHT(0, PLAIN_LO);
        EIGHT(8, PLAIN_HI);
        // Four passes of 16 steps cover 16 to 79. As t is a multiple of 16, the slot numbers are
        // the same in each pass, and only the round constants need t itself.
        for (int t = 16; t < 80; t += 16) {
            EIGHT(t, EXPAND_LO);
            EIGHT(t + 8, EXPAND_HI);
        }
        // Eighty steps are ten full turns of the renaming, so a to h again match State[0] to
        // State[7]. The sums wrap modulo 2^64, as the algorithm requires.
        State[0] += a;
        State[1] += b;
        State[2] += c;
        State[3] += d;
        State[4] += e;
        State[5] += f;
        State[6] += g;
        State[7] += h;
    }
    // W still holds words derived from the last block. One wipe after the loop is enough, since
    // each block overwrites all 16 slots.
    SecureZero(W, sizeof(W));

#undef STEP
#undef EXPAND
#undef EIGHT
#undef PLAIN_LO
#undef PLAIN_HI
#undef EXPAND_LO
#undef EXPAND_HI
}

void TDCP_sha512base::FinishDigest(void* Digest, int Words) {
    RequireInitialized();
    // The bit count takes bytes 112 to 127, so the padding must stop at 112. With 111 bytes
    // pending, the 0x80 byte just fits; with 112, the padding runs into a further block.
    Pad(0x80, 112);
    bo::store_be64(HashBuffer + 112, LenHi);
    bo::store_be64(HashBuffer + 120, LenLo);
    Compress(HashBuffer);
    // Digest needs room for 8 * Words bytes: 48 for six words, 64 for eight.
    for (int i = 0; i < Words; ++i)
        bo::store_be64(static_cast<uint8_t*>(Digest) + 8 * i, CurrentHash[i]);
    // This has to come last, because the loop above reads the digest from CurrentHash.
    Burn();
}

void TDCP_sha384::Init() {
    // The first 64 bits of the fractional parts of the square roots of the 9th to 16th primes.
    static constexpr uint64_t kInitial[8] = {
        0xCBBB9D5DC1059ED8, 0x629A292A367CD507, 0x9159015A3070DD17, 0x152FECD8F70E5939,
        0x67332667FFC00B31, 0x8EB44A8768581511, 0xDB0C2E0D64F98FA7, 0x47B5481DBEFA4FA4,
    };
    StartMessage(ChooseImplementation("sha512", kCompressors));
    for (int i = 0; i < 8; ++i)
        CurrentHash[i] = kInitial[i];
}

void TDCP_sha384::Final(void* Digest) {
    // The last two chaining words are left out. Because the starting words differ too, the result
    // is not a shortened SHA-512 digest.
    FinishDigest(Digest, 6);
}

void TDCP_sha512::Init() {
    // The first 64 bits of the fractional parts of the square roots of the first 8 primes.
    static constexpr uint64_t kInitial[8] = {
        0x6A09E667F3BCC908, 0xBB67AE8584CAA73B, 0x3C6EF372FE94F82B, 0xA54FF53A5F1D36F1,
        0x510E527FADE682D1, 0x9B05688C2B3E6C1F, 0x1F83D9ABFB41BD6B, 0x5BE0CD19137E2179,
    };
    StartMessage(ChooseImplementation("sha512", kCompressors));
    for (int i = 0; i < 8; ++i)
        CurrentHash[i] = kInitial[i];
}

void TDCP_sha512::Final(void* Digest) {
    FinishDigest(Digest, 8);
}

namespace {

// A two-block message: its padding and length fall into a block of their own.
const char kTwoBlocks[] =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

}  // namespace

bool TDCP_sha384::SelfTest() {
    static const uint8_t kAbc[48] = {0xcb, 0x00, 0x75, 0x3f, 0x45, 0xa3, 0x5e, 0x8b, 0xb5, 0xa0, 0x3d, 0x69,
                                     0x9a, 0xc6, 0x50, 0x07, 0x27, 0x2c, 0x32, 0xab, 0x0e, 0xde, 0xd1, 0x63,
                                     0x1a, 0x8b, 0x60, 0x5a, 0x43, 0xff, 0x5b, 0xed, 0x80, 0x86, 0x07, 0x2b,
                                     0xa1, 0xe7, 0xcc, 0x23, 0x58, 0xba, 0xec, 0xa1, 0x34, 0xc8, 0x25, 0xa7};
    static const uint8_t kTwoBlockDigest[48] = {0x09, 0x33, 0x0c, 0x33, 0xf7, 0x11, 0x47, 0xe8, 0x3d, 0x19, 0x2f, 0xc7,
                                                0x82, 0xcd, 0x1b, 0x47, 0x53, 0x11, 0x1b, 0x17, 0x3b, 0x3b, 0x05, 0xd2,
                                                0x2f, 0xa0, 0x80, 0x86, 0xe3, 0xb0, 0xf7, 0x12, 0xfc, 0xc7, 0xc7, 0x1a,
                                                0x55, 0x7e, 0x2d, 0xb9, 0x66, 0xc3, 0xe9, 0xfa, 0x91, 0x74, 0x60, 0x39};
    // The longer message has 112 bytes; the padding byte and the 16-byte length bring it to 129,
    // one more than a block holds.
    return HashSelfTest<TDCP_sha384>("abc", kAbc, kTwoBlocks, kTwoBlockDigest);
}

bool TDCP_sha512::SelfTest() {
    static const uint8_t kAbc[64] = {0xdd, 0xaf, 0x35, 0xa1, 0x93, 0x61, 0x7a, 0xba, 0xcc, 0x41, 0x73, 0x49, 0xae,
                                     0x20, 0x41, 0x31, 0x12, 0xe6, 0xfa, 0x4e, 0x89, 0xa9, 0x7e, 0xa2, 0x0a, 0x9e,
                                     0xee, 0xe6, 0x4b, 0x55, 0xd3, 0x9a, 0x21, 0x92, 0x99, 0x2a, 0x27, 0x4f, 0xc1,
                                     0xa8, 0x36, 0xba, 0x3c, 0x23, 0xa3, 0xfe, 0xeb, 0xbd, 0x45, 0x4d, 0x44, 0x23,
                                     0x64, 0x3c, 0xe8, 0x0e, 0x2a, 0x9a, 0xc9, 0x4f, 0xa5, 0x4c, 0xa4, 0x9f};
    static const uint8_t kTwoBlockDigest[64] = {
        0x8e, 0x95, 0x9b, 0x75, 0xda, 0xe3, 0x13, 0xda, 0x8c, 0xf4, 0xf7, 0x28, 0x14, 0xfc, 0x14, 0x3f,
        0x8f, 0x77, 0x79, 0xc6, 0xeb, 0x9f, 0x7f, 0xa1, 0x72, 0x99, 0xae, 0xad, 0xb6, 0x88, 0x90, 0x18,
        0x50, 0x1d, 0x28, 0x9e, 0x49, 0x00, 0xf7, 0xe4, 0x33, 0x1b, 0x99, 0xde, 0xc4, 0xb5, 0x43, 0x3a,
        0xc7, 0xd3, 0x29, 0xee, 0xb6, 0xdd, 0x26, 0x54, 0x5e, 0x96, 0xe5, 0x5b, 0x87, 0x4b, 0xe9, 0x09};
    // These are the messages of the SHA-384 test. A failure in both classes points to the shared
    // compression or padding, a failure in one to its starting words or digest length.
    return HashSelfTest<TDCP_sha512>("abc", kAbc, kTwoBlocks, kTwoBlockDigest);
}
