// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/blockciphers/serpent.h"

#include <cstring>
#include <memory>

#include "crypto/blockciphers/serpent_bitslice.h"
#include "crypto/selftest.h"
#include "platform/ByteOrder.h"
#include "platform/SecureWipe.h"

namespace {

using namespace serpent_detail;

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

#if defined(__x86_64__)
bool HasSse2(const TCpuFeatures& f) {
    return f.Sse2;
}
bool HasAvx2(const TCpuFeatures& f) {
    return f.Avx2;
}
bool HasAvx512(const TCpuFeatures& f) {
    return f.Avx512F && f.Avx2;
}
#endif

// Widest first; each SIMD entry hands what its passes leave to the next narrower one.
constexpr TImplementation<TSerpentCode> kImplementations[] = {
#if defined(__x86_64__)
    {"avx512", {serpent_avx512::EncryptBlocks, serpent_avx512::DecryptBlocks, serpent_avx512::DecryptCbc}, HasAvx512},
    {"avx2", {serpent_avx2::EncryptBlocks, serpent_avx2::DecryptBlocks, serpent_avx2::DecryptCbc}, HasAvx2},
    {"sse2", {serpent_sse2::EncryptBlocks, serpent_sse2::DecryptBlocks, serpent_sse2::DecryptCbc}, HasSse2},
#endif
    {"portable", {nullptr, nullptr, nullptr}},
};

}  // namespace

const TImplementation<TSerpentCode>& ChooseSerpentImplementation() {
    return ChooseImplementation("serpent", kImplementations);
}

TImplementationFamily SerpentImplementations() {
    return DescribeImplementations("serpent", {"Serpent"}, kImplementations);
}

void TDCP_serpent::Burn() {
    SecureZero(l_key, sizeof(l_key));
    TDCP_blockcipher128::Burn();
}

void TDCP_serpent::ScheduleKey(const void* Key, uint32_t Size) {
    fImpl = &ChooseSerpentImplementation();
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
    EncryptRounds(l_key, x0, x1, x2, x3);
    uint8_t* out = static_cast<uint8_t*>(Outdata);
    bo::store_le32x4(out, x0, x1, x2, x3);
}

void TDCP_serpent::DecryptECB(const void* Indata, void* Outdata) {
    RequireInitialized();
    const uint8_t* in = static_cast<const uint8_t*>(Indata);
    uint32_t x0 = bo::load_le32(in), x1 = bo::load_le32(in + 4);
    uint32_t x2 = bo::load_le32(in + 8), x3 = bo::load_le32(in + 12);
    DecryptRounds(l_key, x0, x1, x2, x3);
    uint8_t* out = static_cast<uint8_t*>(Outdata);
    bo::store_le32x4(out, x0, x1, x2, x3);
}

// The SIMD passes take what fills them; the one-block code does the rest.
void TDCP_serpent::EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count) {
    RequireInitialized();
    uint32_t done = 0;
    if (fImpl->Code.EncryptBlocks)
        done = static_cast<uint32_t>(fImpl->Code.EncryptBlocks(l_key, static_cast<const uint8_t*>(Indata),
                                                               static_cast<uint8_t*>(Outdata), Count));
    TDCP_blockcipher128::EncryptBlocks(static_cast<const uint8_t*>(Indata) + 16 * done,
                                       static_cast<uint8_t*>(Outdata) + 16 * done, Count - done);
}

void TDCP_serpent::DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count) {
    RequireInitialized();
    uint32_t done = 0;
    if (fImpl->Code.DecryptBlocks)
        done = static_cast<uint32_t>(fImpl->Code.DecryptBlocks(l_key, static_cast<const uint8_t*>(Indata),
                                                               static_cast<uint8_t*>(Outdata), Count));
    TDCP_blockcipher128::DecryptBlocks(static_cast<const uint8_t*>(Indata) + 16 * done,
                                       static_cast<uint8_t*>(Outdata) + 16 * done, Count - done);
}

// Whole blocks in SIMD passes; the base does the blocks left over and the partial tail, so the
// tail stays exactly the base's.
void TDCP_serpent::DecryptCBC(const void* Indata, void* Outdata, uint32_t Size) {
    RequireInitialized();
    uint32_t done = 0;
    if (fImpl->Code.DecryptCbc)
        done = 16 * static_cast<uint32_t>(fImpl->Code.DecryptCbc(l_key, CV, static_cast<const uint8_t*>(Indata),
                                                                 static_cast<uint8_t*>(Outdata), Size / 16));
    TDCP_blockcipher128::DecryptCBC(static_cast<const uint8_t*>(Indata) + done, static_cast<uint8_t*>(Outdata) + done,
                                    Size - done);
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
    return CipherSelfTest<TDCP_serpent>(
        {{kKey + 16, 128, kPlain, kCipher[0]}, {kKey + 8, 192, kPlain, kCipher[1]}, {kKey, 256, kPlain, kCipher[2]}});
}
