// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/blockciphers/rc2.h"

#include <bit>
#include <cstring>
#include <memory>

#include "crypto/blockciphers/rc2_rounds.h"
#include "crypto/implementation.h"
#include "crypto/selftest.h"
#include "platform/ByteOrder.h"
#include "platform/SecureWipe.h"

namespace {

// PITABLE: a permutation of 0..255 derived from the digits of pi.
// clang-format off
constexpr uint8_t kPiTable[256] = {
    0xD9, 0x78, 0xF9, 0xC4, 0x19, 0xDD, 0xB5, 0xED, 0x28, 0xE9, 0xFD, 0x79, 0x4A, 0xA0, 0xD8, 0x9D,
    0xC6, 0x7E, 0x37, 0x83, 0x2B, 0x76, 0x53, 0x8E, 0x62, 0x4C, 0x64, 0x88, 0x44, 0x8B, 0xFB, 0xA2,
    0x17, 0x9A, 0x59, 0xF5, 0x87, 0xB3, 0x4F, 0x13, 0x61, 0x45, 0x6D, 0x8D, 0x09, 0x81, 0x7D, 0x32,
    0xBD, 0x8F, 0x40, 0xEB, 0x86, 0xB7, 0x7B, 0x0B, 0xF0, 0x95, 0x21, 0x22, 0x5C, 0x6B, 0x4E, 0x82,
    0x54, 0xD6, 0x65, 0x93, 0xCE, 0x60, 0xB2, 0x1C, 0x73, 0x56, 0xC0, 0x14, 0xA7, 0x8C, 0xF1, 0xDC,
    0x12, 0x75, 0xCA, 0x1F, 0x3B, 0xBE, 0xE4, 0xD1, 0x42, 0x3D, 0xD4, 0x30, 0xA3, 0x3C, 0xB6, 0x26,
    0x6F, 0xBF, 0x0E, 0xDA, 0x46, 0x69, 0x07, 0x57, 0x27, 0xF2, 0x1D, 0x9B, 0xBC, 0x94, 0x43, 0x03,
    0xF8, 0x11, 0xC7, 0xF6, 0x90, 0xEF, 0x3E, 0xE7, 0x06, 0xC3, 0xD5, 0x2F, 0xC8, 0x66, 0x1E, 0xD7,
    0x08, 0xE8, 0xEA, 0xDE, 0x80, 0x52, 0xEE, 0xF7, 0x84, 0xAA, 0x72, 0xAC, 0x35, 0x4D, 0x6A, 0x2A,
    0x96, 0x1A, 0xD2, 0x71, 0x5A, 0x15, 0x49, 0x74, 0x4B, 0x9F, 0xD0, 0x5E, 0x04, 0x18, 0xA4, 0xEC,
    0xC2, 0xE0, 0x41, 0x6E, 0x0F, 0x51, 0xCB, 0xCC, 0x24, 0x91, 0xAF, 0x50, 0xA1, 0xF4, 0x70, 0x39,
    0x99, 0x7C, 0x3A, 0x85, 0x23, 0xB8, 0xB4, 0x7A, 0xFC, 0x02, 0x36, 0x5B, 0x25, 0x55, 0x97, 0x31,
    0x2D, 0x5D, 0xFA, 0x98, 0xE3, 0x8A, 0x92, 0xAE, 0x05, 0xDF, 0x29, 0x10, 0x67, 0x6C, 0xBA, 0xC9,
    0xD3, 0x00, 0xE6, 0xCF, 0xE1, 0x9E, 0xA8, 0x2C, 0x63, 0x16, 0x01, 0x3F, 0x58, 0xE2, 0x89, 0xA9,
    0x0D, 0x38, 0x34, 0x1B, 0xAB, 0x33, 0xFF, 0xB0, 0xBB, 0x48, 0x0C, 0x5F, 0xB9, 0xB1, 0xCD, 0x2E,
    0xC5, 0xF3, 0xDB, 0x47, 0xE5, 0xA5, 0x9C, 0x77, 0x0A, 0xA6, 0x20, 0x68, 0xFE, 0x7F, 0xC1, 0xAD,
};
// clang-format on

}  // namespace

namespace {

// The rotation of a 16-bit word held in the low half of a 32-bit one.
struct PortableRotate {
    template <int N>
    static inline uint32_t Rol(uint32_t x) {
        return std::rotl(static_cast<uint16_t>(x), N);
    }
    template <int N>
    static inline uint32_t Ror(uint32_t x) {
        return std::rotr(static_cast<uint16_t>(x), N);
    }
};

template <bool Decrypt>
void PortableBlocks(const uint16_t* K, const uint16_t (*)[8], const uint8_t* in, uint8_t* out, uint32_t count) {
    for (; count != 0; --count, in += 8, out += 8)
        Decrypt ? DecryptBlock<PortableRotate>(K, in, out) : EncryptBlock<PortableRotate>(K, in, out);
}

const TImplementation<TRc2Code> kImplementations[] = {
#if defined(__GNUC__) && defined(__x86_64__)
    {"sse2", kRc2Sse2, [](const TCpuFeatures& f) { return f.Sse2; }},
#endif
    {"portable",
     {EncryptBlock<PortableRotate>, DecryptBlock<PortableRotate>, PortableBlocks<false>, PortableBlocks<true>}},
};

}  // namespace

TImplementationFamily Rc2Implementations() {
    return DescribeImplementations("rc2", {"RC2"}, kImplementations);
}

void TDCP_rc2::Burn() {
    SecureZero(KeyData, sizeof(KeyData));
    SecureZero(KeyLanes, sizeof(KeyLanes));
    TDCP_blockcipher64::Burn();
}

void TDCP_rc2::ScheduleKey(const void* Key, uint32_t Size) {
    const uint32_t t = Size / 8;
    if (t == 0) {
        Burn();
        throw EDCP_cipher("Invalid key size");
    }
    uint8_t L[128] = {};
    std::memcpy(L, Key, t);
    for (uint32_t i = t; i < 128; ++i)
        L[i] = kPiTable[(L[i - t] + L[i - 1]) & 0xFF];
    // With the effective key length at its maximum the reduction step only replaces L[0].
    L[0] = kPiTable[L[0]];
    for (int i = 0; i < 64; ++i)
        KeyData[i] = bo::load_le16(L + 2 * i);
    SecureZero(L, sizeof(L));
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 8; ++j)
            KeyLanes[i][j] = KeyData[i];
    fCode = &ChooseImplementation("rc2", kImplementations);
}

void TDCP_rc2::EncryptECB(const void* Indata, void* Outdata) {
    RequireInitialized();
    fCode->Code.EncryptBlock(KeyData, static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata));
}

void TDCP_rc2::DecryptECB(const void* Indata, void* Outdata) {
    RequireInitialized();
    fCode->Code.DecryptBlock(KeyData, static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata));
}

void TDCP_rc2::EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count) {
    RequireInitialized();
    fCode->Code.EncryptBlocks(KeyData, KeyLanes, static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata),
                              Count);
}

void TDCP_rc2::DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count) {
    RequireInitialized();
    fCode->Code.DecryptBlocks(KeyData, KeyLanes, static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata),
                              Count);
}

const char* TDCP_rc2::ImplementationName() const {
    return fCode ? fCode->Name : "portable";
}

bool TDCP_rc2::SelfTest() {
    // Two 128-bit keys on the zero block, expanded with the 1024-bit effective key length: sixteen
    // zero bytes, and the 128-bit key of the RFC 2268 examples.
    static const uint8_t kKeys[2][16] = {
        {0},
        {0x88, 0xBC, 0xA9, 0x0E, 0x90, 0x87, 0x5A, 0x7F, 0x0F, 0x79, 0xC3, 0x84, 0x62, 0x7B, 0xAF, 0xB2},
    };
    static const uint8_t kCipher[2][8] = {
        {0x1C, 0x19, 0x8A, 0x83, 0x8D, 0xF0, 0x28, 0xB7},
        {0xDB, 0x66, 0x01, 0x5B, 0x97, 0x95, 0x4A, 0x43},
    };
    static const uint8_t kPlain[8] = {0};
    return CipherSelfTest<TDCP_rc2>({{kKeys[0], 128, kPlain, kCipher[0]}, {kKeys[1], 128, kPlain, kCipher[1]}});
}
