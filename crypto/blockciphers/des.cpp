// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/blockciphers/des.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "crypto/blockciphers/des_rounds.h"
#include "crypto/selftest.h"
#include "platform/ByteOrder.h"
#include "platform/SecureWipe.h"

namespace {

// The block code, fastest first.
const TImplementation<TDesCode> kImplementations[] = {
#if defined(__GNUC__) && defined(__x86_64__)
    {"avx512vbmi",
     {DesBlocksAvx512Vbmi},
     [](const TCpuFeatures& f) { return f.Avx512F && f.Avx512BW && f.Avx512Vbmi && f.Sse2; }},
    {"x86-64", {DesBlocksX86_64}, [](const TCpuFeatures& f) { return f.Sse2; }},
#endif
    {"portable", {DesBlocksPortable}},
};

// The rounds in portable C++.
struct PortableRound {
    static inline void Step(uint64_t& a, uint64_t& b, const uint64_t* delta) {
        b = FInto(b, a);
        a ^= *delta;
    }
};

// ---- Key deltas. A half enters the round function with a different round key each time, so
// instead of XORing the key in on the way, each half is held XORed with the key of its next
// use: it enters the round function as it is, and right after that use the difference between
// that key and the key of its following use (or the key itself after its last use) is XORed
// in, while the round function runs. The XOR with a round key thereby leaves the chain of
// steps from round to round, and a round that updates a half keeps that half's key offset
// intact, since it only XORs the round function's output in.
//
// A schedule lists, in the order the rounds run, the keys the two halves start with and then
// the delta after each round. The halves alternate within a pass, and a pass ends without the
// final exchange of DES, so the half that entered its last round enters the next pass's first
// round too.
void MakeDeltaSchedule(const uint64_t* keys, int rounds, uint64_t* schedule) {
    int half[48];
    for (int r = 0, h = 0; r < rounds; ++r) {
        half[r] = h;
        if (r % 16 != 15)
            h ^= 1;
    }
    schedule[0] = keys[0];  // half 0 enters round 0,
    schedule[1] = keys[1];  // half 1 round 1
    for (int r = 0; r < rounds; ++r) {
        uint64_t next = 0;
        for (int q = r + 1; q < rounds; ++q)
            if (half[q] == half[r]) {
                next = keys[q];
                break;
            }
        schedule[2 + r] = keys[r] ^ next;
    }
}

// CBC encryption: the initial permutation and the expansion commute with XOR, so the chaining
// value stays expanded from block to block; the final permutation of one block and the initial
// permutation of the next cancel on the chain, and the plaintext's permutation and the first
// key offsets are XORed together before the chain needs them.
template <int Passes>
void CbcChain(const uint8_t* in, uint8_t* out, uint32_t blocks, uint8_t* cv, const uint64_t* schedule) {
    const uint64_t* delta = schedule + 2;
    uint64_t a, b;
    LoadBlock(cv, a, b);
    for (uint32_t n = 0; n < blocks; ++n, in += 8, out += 8) {
        uint64_t pa, pb;
        LoadBlock(in, pa, pb);
        a ^= pa ^ schedule[0];
        b ^= pb ^ schedule[1];
        for (int p = 0; p < Passes; ++p)
            Pass(a, b, delta + 16 * p);
        StoreBlock(out, a, b);
    }
    StoreBlock(cv, a, b);
}

// The round keys for the lanes: per round, byte m of k0 (m = 0..3), then byte m of k1, each
// repeated in the four bytes of a word. From a round key in expanded form only the bits the
// S-boxes read are kept, which are the ones the lanes need.
void MakeLaneKeys(const uint64_t* keys, int rounds, uint32_t (*lane)[8]) {
    for (int r = 0; r < rounds; ++r) {
        const uint32_t k0 = static_cast<uint32_t>(keys[r]);
        const uint32_t k1 = bo::rotl32(static_cast<uint32_t>(keys[r] >> 32), 4);
        for (int m = 0; m < 4; ++m) {
            lane[r][m] = ((k0 >> (8 * m)) & 0xFF) * 0x01010101u;
            lane[r][4 + m] = ((k1 >> (8 * m)) & 0xFF) * 0x01010101u;
        }
    }
}

// The round keys as the rounds use them: k0 and k1 expanded into one word.
constexpr uint64_t ExpandRoundKey(uint32_t k0, uint32_t k1) {
    return (k0 & kFieldBits) | uint64_t{bo::rotr32(k1, 4) & kFieldBits} << 32;
}

// Sixteen round keys in encryption order from 8 key bytes.
void MakeRoundKeys(const uint8_t* Key, uint64_t* Keys) {
    uint32_t c = 0, d = 0;
    PermutedChoice1(bo::load_le64(Key), c, d);
    for (int round = 0; round < 16; ++round) {
        const int n = kRotations[round];
        c = ((c << n) | (c >> (28 - n))) & 0x0FFFFFFF;
        d = ((d << n) | (d >> (28 - n))) & 0x0FFFFFFF;
        const uint32_t fromC =
            kKey.c[0][GroupC0(c)] | kKey.c[1][GroupC1(c)] | kKey.c[2][GroupC2(c)] | kKey.c[3][GroupC3(c)];
        const uint32_t fromD =
            kKey.d[0][GroupD0(d)] | kKey.d[1][GroupD1(d)] | kKey.d[2][GroupD2(d)] | kKey.d[3][GroupD3(d)];
        Keys[round] = ExpandRoundKey(bo::rotl32((fromC & 0x0000FFFF) | (fromD << 16), 2),
                                     bo::rotl32((fromC >> 16) | (fromD & 0xFFFF0000), 6));
    }
}

}  // namespace

void DesBlocksPortable(const uint8_t* In, uint8_t* Out, uint32_t Count, const TDesKeys& Keys) {
    CryptBlocks<PortableRound>(In, Out, Count, Keys);
}

TImplementationFamily DesImplementations() {
    return DescribeImplementations("des", {"DES", "3DES"}, kImplementations);
}

// ---- TDCP_customdes

void TDCP_customdes::Burn() {
    SecureZero(fEncrypt, sizeof(fEncrypt));
    SecureZero(fDecrypt, sizeof(fDecrypt));
    SecureZero(fLaneKeys, sizeof(fLaneKeys));
    fPasses = 0;
    TDCP_blockcipher64::Burn();
}

void TDCP_customdes::SetKeys(const uint8_t* Keys, int Passes) {
    // The round keys in the order each direction applies them; they are built here, in the
    // component, so that no copy is left elsewhere.
    uint64_t* enc = fEncrypt;
    uint64_t* dec = fDecrypt;
    for (int p = 0; p < Passes; ++p) {
        // Pass p encrypts with its key when p is even and decrypts when it is odd; decryption
        // runs the passes in the opposite order, each in the other direction.
        uint64_t* e = enc + 16 * p;
        uint64_t* d = dec + 16 * (Passes - 1 - p);
        MakeRoundKeys(Keys + 8 * p, e);
        if (p & 1)
            std::reverse(e, e + 16);
        for (int i = 0; i < 16; ++i)
            d[i] = e[15 - i];
    }
    const int rounds = 16 * Passes;
    MakeLaneKeys(enc, rounds, fLaneKeys[0]);
    MakeLaneKeys(dec, rounds, fLaneKeys[1]);
    // Each list becomes its delta schedule, in place from the back.
    uint64_t keys[48] = {};
    std::copy_n(enc, rounds, keys);
    MakeDeltaSchedule(keys, rounds, fEncrypt);
    std::copy_n(dec, rounds, keys);
    MakeDeltaSchedule(keys, rounds, fDecrypt);
    SecureZero(keys, sizeof(keys));
    fPasses = Passes;
    // The block code for this processor; LOCKVANE_CPU can narrow the choice or name an entry.
    fCode = &ChooseImplementation("des", kImplementations);
}

void TDCP_customdes::EncryptECB(const void* Indata, void* Outdata) {
    TDCP_customdes::EncryptBlocks(Indata, Outdata, 1);
}

void TDCP_customdes::DecryptECB(const void* Indata, void* Outdata) {
    TDCP_customdes::DecryptBlocks(Indata, Outdata, 1);
}

void TDCP_customdes::EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count) {
    RequireInitialized();
    Blocks(static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata), Count, false);
}

void TDCP_customdes::DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count) {
    RequireInitialized();
    Blocks(static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata), Count, true);
}

void TDCP_customdes::Blocks(const uint8_t* In, uint8_t* Out, uint32_t Count, bool Decrypt) const {
    const TDesKeys keys{Decrypt ? fDecrypt : fEncrypt, fLaneKeys[Decrypt ? 1 : 0], fPasses};
    fCode->Code.Blocks(In, Out, Count, keys);
}

const char* TDCP_customdes::ImplementationName() const {
    return fCode ? fCode->Name : "portable";
}

void TDCP_customdes::EncryptCBC(const void* Indata, void* Outdata, uint32_t Size) {
    RequireInitialized();
    const auto* in = static_cast<const uint8_t*>(Indata);
    auto* out = static_cast<uint8_t*>(Outdata);
    const uint32_t blocks = Size / 8;
    if (fPasses == 3)
        CbcChain<3>(in, out, blocks, CV, fEncrypt);
    else
        CbcChain<1>(in, out, blocks, CV, fEncrypt);
    if (const uint32_t r = Size % 8)
        EncryptTail(in + 8 * blocks, out + 8 * blocks, r);
}

// ---- TDCP_des

void TDCP_des::ScheduleKey(const void* Key, uint32_t Size) {
    uint8_t key[8] = {};
    std::memcpy(key, Key, Size / 8);
    SetKeys(key, 1);
    SecureZero(key, sizeof(key));
}

bool TDCP_des::SelfTest() {
    // Two entries of the substitution-table known-answer test for DES.
    static const uint8_t kKey1[8] = {0x01, 0x70, 0xF1, 0x75, 0x46, 0x8F, 0xB5, 0xE6};
    static const uint8_t kPlain1[8] = {0x07, 0x56, 0xD8, 0xE0, 0x77, 0x47, 0x61, 0xD2};
    static const uint8_t kCipher1[8] = {0x0C, 0xD3, 0xDA, 0x02, 0x00, 0x21, 0xDC, 0x09};
    static const uint8_t kKey2[8] = {0x02, 0x58, 0x16, 0x16, 0x46, 0x29, 0xB0, 0x07};
    static const uint8_t kPlain2[8] = {0x48, 0x0D, 0x39, 0x00, 0x6E, 0xE7, 0x62, 0xF2};
    static const uint8_t kCipher2[8] = {0xA1, 0xF9, 0x91, 0x55, 0x41, 0x02, 0x0B, 0x56};
    return CipherSelfTest<TDCP_des>({{kKey1, 64, kPlain1, kCipher1}, {kKey2, 64, kPlain2, kCipher2}});
}

// ---- TDCP_3des

void TDCP_3des::ScheduleKey(const void* Key, uint32_t Size) {
    uint8_t key[24] = {};
    std::memcpy(key, Key, Size / 8);
    if (Size <= 128)
        std::memcpy(key + 16, key, 8);
    SetKeys(key, 3);
    SecureZero(key, sizeof(key));
}

bool TDCP_3des::SelfTest() {
    // A three-key known-answer vector of the Triple DES ECB validation tests.
    static const uint8_t kKey[24] = {0xA2, 0xB5, 0xBC, 0x67, 0xDA, 0x13, 0xDC, 0x92, 0xCD, 0x9D, 0x34, 0x4A,
                                     0xA2, 0x38, 0x54, 0x4A, 0x0E, 0x1F, 0xA7, 0x9E, 0xF7, 0x68, 0x10, 0xCD};
    static const uint8_t kPlain[8] = {0x32, 0x9D, 0x86, 0xBD, 0xF1, 0xBC, 0x5A, 0xF4};
    static const uint8_t kCipher[8] = {0xD9, 0x46, 0xC2, 0x75, 0x6D, 0x78, 0x63, 0x3F};
    return CipherSelfTest<TDCP_3des>({{kKey, 192, kPlain, kCipher}});
}
