// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/blockciphers/ice.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "crypto/selftest.h"
#include "platform/ByteOrder.h"
#include "platform/SecureWipe.h"

namespace {

// Moduli (degree-8 irreducible polynomials, x^8 term included) and XOR values of the S-boxes,
// by S-box and row.
constexpr uint32_t kSMod[4][4] = {
    {333, 313, 505, 369},
    {379, 375, 319, 391},
    {361, 445, 451, 397},
    {397, 425, 395, 505},
};
constexpr uint32_t kSXor[4][4] = {
    {0x83, 0x85, 0x9B, 0xCD},
    {0xCC, 0xA7, 0xAD, 0x41},
    {0x4B, 0x2E, 0xD4, 0x33},
    {0xEA, 0xCB, 0x2E, 0x04},
};

// Bit k of the S-box output word moves to bit kPBox[k].
constexpr uint8_t kPBox[32] = {0, 7, 10, 13, 19, 21, 24, 30, 3, 5, 8,  14, 16, 23, 26, 29,
                               2, 4, 9,  15, 17, 22, 27, 28, 1, 6, 11, 12, 18, 20, 25, 31};

// Which key word feeds each of the eight subkeys of a BuildSchedule call: the first row for the
// subkeys used first, the second for their mirror images.
constexpr uint8_t kKeyRot[2][8] = {{0, 1, 2, 3, 2, 1, 3, 0}, {1, 3, 2, 0, 3, 1, 0, 2}};

// Product of a and b in GF(2^8) modulo m.
uint32_t GfMult(uint32_t a, uint32_t b, uint32_t m) {
    uint32_t res = 0;
    while (b) {
        if (b & 1)
            res ^= a;
        a <<= 1;
        b >>= 1;
        if (a >= 256)
            a ^= m;
    }
    return res;
}

// x^7 in GF(2^8) modulo m.
uint32_t GfExp7(uint32_t x, uint32_t m) {
    if (x == 0)
        return 0;
    uint32_t x3 = GfMult(x, GfMult(x, x, m), m);
    uint32_t x6 = GfMult(x3, x3, m);
    return GfMult(x, x6, m);
}

uint32_t Permute(uint32_t x) {
    uint32_t res = 0;
    for (int k = 0; k < 32; ++k)
        if (x & (1u << k))
            res |= 1u << kPBox[k];
    return res;
}

struct IceSBoxes {
    uint32_t s[4][1024];
};

// Ten input bits per S-box: the outer two (bits 0 and 9) pick the row, the inner eight are the
// column. Each S-box fills its own byte of the output word before the P-box spreads it, so the
// round function can OR the four lookups together.
IceSBoxes BuildSBoxes() {
    IceSBoxes t;
    for (uint32_t i = 0; i < 1024; ++i) {
        const uint32_t col = (i >> 1) & 0xFF;
        const uint32_t row = (i & 1) | ((i & 0x200) >> 8);
        for (int s = 0; s < 4; ++s) {
            const uint32_t v = GfExp7(col ^ kSXor[s][row], kSMod[s][row]);
            t.s[s][i] = Permute(v << (24 - 8 * s));
        }
    }
    return t;
}

// Built by the first caller; the language guarantees that concurrent first callers wait for one
// construction.
const IceSBoxes& SharedSBoxes() {
    static const IceSBoxes tables = BuildSBoxes();
    return tables;
}

// The round function: expand the half to two 20-bit values, swap the bits the salt selects,
// add the subkey and look up the four S-boxes.
inline uint32_t F(uint32_t p, const uint32_t* sk, const uint32_t (*S)[1024]) {
    const uint32_t tl = ((p >> 16) & 0x3FF) | (bo::rotr32(p, 14) & 0xFFC00);
    const uint32_t tr = (p & 0x3FF) | ((p << 2) & 0xFFC00);
    const uint32_t a = sk[2] & (tl ^ tr);
    const uint32_t left = a ^ tl ^ sk[0];
    const uint32_t right = a ^ tr ^ sk[1];
    return S[0][left >> 10] | S[1][left & 0x3FF] | S[2][right >> 10] | S[3][right & 0x3FF];
}

}  // namespace

TDCP_customice::TDCP_customice(TComponent* AOwner) : TDCP_blockcipher64(AOwner), fSBox(SharedSBoxes().s) {
    Burn();
}

TDCP_customice::~TDCP_customice() {
    Burn();
}

void TDCP_customice::Burn() {
    SecureZero(ik_keysched, sizeof(ik_keysched));
    SecureZero(&rounds, sizeof(rounds));
    TDCP_blockcipher64::Burn();
}

void TDCP_customice::BuildSchedule(uint16_t (&KeyWords)[4], uint32_t Start, const uint8_t (&Row)[8]) {
    for (uint32_t j = 0; j < 8; ++j) {
        uint32_t* sk = ik_keysched[Start + j];
        sk[0] = sk[1] = sk[2] = 0;
        for (uint32_t t = 0; t < 15; ++t) {
            uint32_t& word = sk[t % 3];
            for (uint32_t k = 0; k < 4; ++k) {
                uint16_t& kw = KeyWords[(Row[j] + k) & 3];
                const uint32_t bit = kw & 1;
                word = (word << 1) | bit;
                kw = static_cast<uint16_t>((kw >> 1) | ((bit ^ 1) << 15));
            }
        }
    }
}

void TDCP_customice::ScheduleIceKey(const void* Key, uint32_t Size, uint32_t Level) {
    uint8_t key[16] = {};
    std::memcpy(key, Key, std::min<uint32_t>(Size / 8, sizeof(key)));
    rounds = Level == 0 ? 8 : 16 * Level;
    // The key words of an 8-byte group: word 3 from bytes 0-1 down to word 0 from bytes 6-7.
    uint16_t kb[4];
    auto loadWords = [&](uint32_t group) {
        const uint64_t v = bo::load_be64(key + 8 * group);
        for (int w = 0; w < 4; ++w)
            kb[w] = static_cast<uint16_t>(v >> (16 * w));
    };
    if (Level == 0) {
        loadWords(0);
        BuildSchedule(kb, 0, kKeyRot[0]);
    } else {
        // Each 8-byte group keys eight rounds from the front and, with the words as left by
        // that, eight rounds mirrored from the back.
        for (uint32_t g = 0; g < Level; ++g) {
            loadWords(g);
            BuildSchedule(kb, 8 * g, kKeyRot[0]);
            BuildSchedule(kb, rounds - 8 - 8 * g, kKeyRot[1]);
        }
    }
    SecureZero(key, sizeof(key));
    SecureZero(kb, sizeof(kb));
}

namespace {

// W blocks side by side: every round runs for each block before the next round, so the
// processor overlaps the blocks' chains. One block is the case of a single call. The rounds
// take the schedule forwards to encrypt and backwards to decrypt.
template <int W, bool Decrypt>
inline void CryptLanes(const uint32_t (*keysched)[3], uint32_t rounds, const uint32_t (*S)[1024], const uint8_t* in,
                       uint8_t* out) {
    uint32_t l[W], r[W];
#pragma GCC unroll 8
    for (int j = 0; j < W; ++j) {
        l[j] = bo::load_be32(in + 8 * j);
        r[j] = bo::load_be32(in + 8 * j + 4);
    }
    for (uint32_t i = 0; i < rounds; i += 2) {
        const uint32_t* k1 = keysched[Decrypt ? rounds - 1 - i : i];
        const uint32_t* k2 = keysched[Decrypt ? rounds - 2 - i : i + 1];
#pragma GCC unroll 8
        for (int j = 0; j < W; ++j)
            l[j] ^= F(r[j], k1, S);
#pragma GCC unroll 8
        for (int j = 0; j < W; ++j)
            r[j] ^= F(l[j], k2, S);
    }
#pragma GCC unroll 8
    for (int j = 0; j < W; ++j) {
        bo::store_be32(out + 8 * j, r[j]);
        bo::store_be32(out + 8 * j + 4, l[j]);
    }
}

// How many blocks go side by side.
constexpr int kLanes = 4;

template <bool Decrypt>
void CryptBlocks(const uint32_t (*keysched)[3], uint32_t rounds, const uint32_t (*S)[1024], const uint8_t* in,
                 uint8_t* out, uint32_t count) {
    for (; count >= kLanes; count -= kLanes, in += 8 * kLanes, out += 8 * kLanes)
        CryptLanes<kLanes, Decrypt>(keysched, rounds, S, in, out);
    for (; count != 0; --count, in += 8, out += 8)
        CryptLanes<1, Decrypt>(keysched, rounds, S, in, out);
}

}  // namespace

void TDCP_customice::EncryptECB(const void* Indata, void* Outdata) {
    RequireInitialized();
    CryptLanes<1, false>(ik_keysched, rounds, fSBox, static_cast<const uint8_t*>(Indata),
                         static_cast<uint8_t*>(Outdata));
}

void TDCP_customice::DecryptECB(const void* Indata, void* Outdata) {
    RequireInitialized();
    CryptLanes<1, true>(ik_keysched, rounds, fSBox, static_cast<const uint8_t*>(Indata),
                        static_cast<uint8_t*>(Outdata));
}

void TDCP_customice::EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count) {
    RequireInitialized();
    CryptBlocks<false>(ik_keysched, rounds, fSBox, static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata),
                       Count);
}

void TDCP_customice::DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count) {
    RequireInitialized();
    CryptBlocks<true>(ik_keysched, rounds, fSBox, static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata),
                      Count);
}

namespace {

// The designer's published test plaintext, and the test key of the 64-bit variants.
constexpr uint8_t kPlain[8] = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
constexpr uint8_t kKey64[8] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x23, 0x45, 0x67};

}  // namespace

bool TDCP_ice::SelfTest() {
    static const uint8_t kCipher[8] = {0x7D, 0x6E, 0xF1, 0xEF, 0x30, 0xD4, 0x7A, 0x96};
    return CipherSelfTest<TDCP_ice>({{kKey64, 64, kPlain, kCipher}});
}

bool TDCP_thinice::SelfTest() {
    static const uint8_t kCipher[8] = {0xDE, 0x24, 0x0D, 0x83, 0xA0, 0x0A, 0x9C, 0xC0};
    return CipherSelfTest<TDCP_thinice>({{kKey64, 64, kPlain, kCipher}});
}

bool TDCP_ice2::SelfTest() {
    static const uint8_t kKey[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                     0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    static const uint8_t kCipher[8] = {0xF9, 0x48, 0x40, 0xD8, 0x69, 0x72, 0xF2, 0x1C};
    return CipherSelfTest<TDCP_ice2>({{kKey, 128, kPlain, kCipher}});
}
