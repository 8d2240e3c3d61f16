// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/blockciphers/rijndael.h"

#include <array>
#include <cstring>
#include <memory>

#include "crypto/blockciphers/rijndael_keyschedule.h"
#include "crypto/selftest.h"
#include "platform/ByteOrder.h"
#include "platform/SecureWipe.h"

namespace {

// ---- constant tables ----

// clang-format off
constexpr uint8_t kSbox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
};

constexpr uint8_t kInvSbox[256] = {
    0x52, 0x09, 0x6a, 0xd5, 0x30, 0x36, 0xa5, 0x38, 0xbf, 0x40, 0xa3, 0x9e, 0x81, 0xf3, 0xd7, 0xfb,
    0x7c, 0xe3, 0x39, 0x82, 0x9b, 0x2f, 0xff, 0x87, 0x34, 0x8e, 0x43, 0x44, 0xc4, 0xde, 0xe9, 0xcb,
    0x54, 0x7b, 0x94, 0x32, 0xa6, 0xc2, 0x23, 0x3d, 0xee, 0x4c, 0x95, 0x0b, 0x42, 0xfa, 0xc3, 0x4e,
    0x08, 0x2e, 0xa1, 0x66, 0x28, 0xd9, 0x24, 0xb2, 0x76, 0x5b, 0xa2, 0x49, 0x6d, 0x8b, 0xd1, 0x25,
    0x72, 0xf8, 0xf6, 0x64, 0x86, 0x68, 0x98, 0x16, 0xd4, 0xa4, 0x5c, 0xcc, 0x5d, 0x65, 0xb6, 0x92,
    0x6c, 0x70, 0x48, 0x50, 0xfd, 0xed, 0xb9, 0xda, 0x5e, 0x15, 0x46, 0x57, 0xa7, 0x8d, 0x9d, 0x84,
    0x90, 0xd8, 0xab, 0x00, 0x8c, 0xbc, 0xd3, 0x0a, 0xf7, 0xe4, 0x58, 0x05, 0xb8, 0xb3, 0x45, 0x06,
    0xd0, 0x2c, 0x1e, 0x8f, 0xca, 0x3f, 0x0f, 0x02, 0xc1, 0xaf, 0xbd, 0x03, 0x01, 0x13, 0x8a, 0x6b,
    0x3a, 0x91, 0x11, 0x41, 0x4f, 0x67, 0xdc, 0xea, 0x97, 0xf2, 0xcf, 0xce, 0xf0, 0xb4, 0xe6, 0x73,
    0x96, 0xac, 0x74, 0x22, 0xe7, 0xad, 0x35, 0x85, 0xe2, 0xf9, 0x37, 0xe8, 0x1c, 0x75, 0xdf, 0x6e,
    0x47, 0xf1, 0x1a, 0x71, 0x1d, 0x29, 0xc5, 0x89, 0x6f, 0xb7, 0x62, 0x0e, 0xaa, 0x18, 0xbe, 0x1b,
    0xfc, 0x56, 0x3e, 0x4b, 0xc6, 0xd2, 0x79, 0x20, 0x9a, 0xdb, 0xc0, 0xfe, 0x78, 0xcd, 0x5a, 0xf4,
    0x1f, 0xdd, 0xa8, 0x33, 0x88, 0x07, 0xc7, 0x31, 0xb1, 0x12, 0x10, 0x59, 0x27, 0x80, 0xec, 0x5f,
    0x60, 0x51, 0x7f, 0xa9, 0x19, 0xb5, 0x4a, 0x0d, 0x2d, 0xe5, 0x7a, 0x9f, 0x93, 0xc9, 0x9c, 0xef,
    0xa0, 0xe0, 0x3b, 0x4d, 0xae, 0x2a, 0xf5, 0xb0, 0xc8, 0xeb, 0xbb, 0x3c, 0x83, 0x53, 0x99, 0x61,
    0x17, 0x2b, 0x04, 0x7e, 0xba, 0x77, 0xd6, 0x26, 0xe1, 0x69, 0x14, 0x63, 0x55, 0x21, 0x0c, 0x7d,
};
// clang-format on

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
    uint8_t p = 0;
    while (b) {
        if (b & 1)
            p ^= a;
        a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
        b >>= 1;
    }
    return p;
}

using Table4 = std::array<std::array<uint32_t, 256>, 4>;

// Table j, entry x: the column that byte x contributes to when it sits in row j, after the byte
// substitution `sub` and a mixing matrix whose first column is (m0, m1, m2, m3). Tables 1..3
// are table 0 rotated by one byte each, which is how the rows of the circulant matrix relate.
constexpr Table4 MakeTables(const uint8_t* sub, uint8_t m0, uint8_t m1, uint8_t m2, uint8_t m3) {
    Table4 t{};
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = sub ? sub[x] : static_cast<uint8_t>(x);
        // A column word holds its four bytes in memory order, byte 0 in the low bits.
        const uint32_t w = bo::le32(GfMul(s, m0), GfMul(s, m1), GfMul(s, m2), GfMul(s, m3));
        for (int j = 0; j < 4; ++j)
            t[j][x] = bo::rotl32(w, 8 * j);
    }
    return t;
}

// Encryption rounds: SubBytes with MixColumns (2, 1, 1, 3).
alignas(64) constexpr Table4 kTe = MakeTables(kSbox, 2, 1, 1, 3);
// Decryption rounds: InvSubBytes with InvMixColumns (14, 9, 13, 11).
alignas(64) constexpr Table4 kTd = MakeTables(kInvSbox, 14, 9, 13, 11);
// InvMixColumns alone, for turning encryption round keys into decryption round keys.
alignas(64) constexpr Table4 kImc = MakeTables(nullptr, 14, 9, 13, 11);

static_assert(kTe[0][0] == 0xa56363c6 && kTe[3][0xff] == 0x2c3a1616, "encryption tables");
static_assert(kTd[0][0] == 0x50a7f451, "decryption tables");

uint32_t SubWord(uint32_t w) {
    return bo::le32(kSbox[w & 0xff], kSbox[(w >> 8) & 0xff], kSbox[(w >> 16) & 0xff], kSbox[w >> 24]);
}

uint32_t InvMixColumn(uint32_t w) {
    return kImc[0][w & 0xff] ^ kImc[1][(w >> 8) & 0xff] ^ kImc[2][(w >> 16) & 0xff] ^ kImc[3][w >> 24];
}

// ---- the block transforms, unrolled for each round count ----

using Row = uint32_t[8];

// Encryption: the state has already been XORed with round key 0. Each table round computes
// SubBytes, ShiftRows and MixColumns at once: output column c takes row j from column c + j.
template <int Rounds>
inline void EncryptRounds(const Row* k, uint32_t& s0, uint32_t& s1, uint32_t& s2, uint32_t& s3) {
    const auto& T0 = kTe[0];
    const auto& T1 = kTe[1];
    const auto& T2 = kTe[2];
    const auto& T3 = kTe[3];
#pragma GCC unroll 14
    for (int r = 1; r < Rounds; ++r) {
        const uint32_t t0 = T0[s0 & 0xff] ^ T1[(s1 >> 8) & 0xff] ^ T2[(s2 >> 16) & 0xff] ^ T3[s3 >> 24] ^ k[r][0];
        const uint32_t t1 = T0[s1 & 0xff] ^ T1[(s2 >> 8) & 0xff] ^ T2[(s3 >> 16) & 0xff] ^ T3[s0 >> 24] ^ k[r][1];
        const uint32_t t2 = T0[s2 & 0xff] ^ T1[(s3 >> 8) & 0xff] ^ T2[(s0 >> 16) & 0xff] ^ T3[s1 >> 24] ^ k[r][2];
        const uint32_t t3 = T0[s3 & 0xff] ^ T1[(s0 >> 8) & 0xff] ^ T2[(s1 >> 16) & 0xff] ^ T3[s2 >> 24] ^ k[r][3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // Last round without MixColumns: byte j of table (j + 2) mod 4 is the S-box value itself.
    const uint32_t* kl = k[Rounds];
    const uint32_t t0 = (T2[s0 & 0xff] & 0x000000ff) ^ (T3[(s1 >> 8) & 0xff] & 0x0000ff00) ^
                        (T0[(s2 >> 16) & 0xff] & 0x00ff0000) ^ (T1[s3 >> 24] & 0xff000000) ^ kl[0];
    const uint32_t t1 = (T2[s1 & 0xff] & 0x000000ff) ^ (T3[(s2 >> 8) & 0xff] & 0x0000ff00) ^
                        (T0[(s3 >> 16) & 0xff] & 0x00ff0000) ^ (T1[s0 >> 24] & 0xff000000) ^ kl[1];
    const uint32_t t2 = (T2[s2 & 0xff] & 0x000000ff) ^ (T3[(s3 >> 8) & 0xff] & 0x0000ff00) ^
                        (T0[(s0 >> 16) & 0xff] & 0x00ff0000) ^ (T1[s1 >> 24] & 0xff000000) ^ kl[2];
    const uint32_t t3 = (T2[s3 & 0xff] & 0x000000ff) ^ (T3[(s0 >> 8) & 0xff] & 0x0000ff00) ^
                        (T0[(s1 >> 16) & 0xff] & 0x00ff0000) ^ (T1[s2 >> 24] & 0xff000000) ^ kl[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
}

// Decryption with the equivalent inverse cipher: the state has already been XORed with
// decryption key `Rounds`; output column c takes row j from column c - j.
template <int Rounds>
inline void DecryptRounds(const Row* k, uint32_t& s0, uint32_t& s1, uint32_t& s2, uint32_t& s3) {
    const auto& T0 = kTd[0];
    const auto& T1 = kTd[1];
    const auto& T2 = kTd[2];
    const auto& T3 = kTd[3];
#pragma GCC unroll 14
    for (int r = Rounds - 1; r > 0; --r) {
        const uint32_t t0 = T0[s0 & 0xff] ^ T1[(s3 >> 8) & 0xff] ^ T2[(s2 >> 16) & 0xff] ^ T3[s1 >> 24] ^ k[r][0];
        const uint32_t t1 = T0[s1 & 0xff] ^ T1[(s0 >> 8) & 0xff] ^ T2[(s3 >> 16) & 0xff] ^ T3[s2 >> 24] ^ k[r][1];
        const uint32_t t2 = T0[s2 & 0xff] ^ T1[(s1 >> 8) & 0xff] ^ T2[(s0 >> 16) & 0xff] ^ T3[s3 >> 24] ^ k[r][2];
        const uint32_t t3 = T0[s3 & 0xff] ^ T1[(s2 >> 8) & 0xff] ^ T2[(s1 >> 16) & 0xff] ^ T3[s0 >> 24] ^ k[r][3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    const uint8_t* Si = kInvSbox;
    const uint32_t* kl = k[0];
    const uint32_t t0 = bo::le32(Si[s0 & 0xff], Si[(s3 >> 8) & 0xff], Si[(s2 >> 16) & 0xff], Si[s1 >> 24]) ^ kl[0];
    const uint32_t t1 = bo::le32(Si[s1 & 0xff], Si[(s0 >> 8) & 0xff], Si[(s3 >> 16) & 0xff], Si[s2 >> 24]) ^ kl[1];
    const uint32_t t2 = bo::le32(Si[s2 & 0xff], Si[(s1 >> 8) & 0xff], Si[(s0 >> 16) & 0xff], Si[s3 >> 24]) ^ kl[2];
    const uint32_t t3 = bo::le32(Si[s3 & 0xff], Si[(s2 >> 8) & 0xff], Si[(s1 >> 16) & 0xff], Si[s0 >> 24]) ^ kl[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
}

// ---- the portable entry: table rounds ----

void InvMixRowTable(uint32_t* row) {
    for (int c = 0; c < 4; ++c)
        row[c] = InvMixColumn(row[c]);
}

uint32_t ExpandKeyTable(const uint8_t* key, uint32_t len, Row* rk, Row* drk) {
    return rijndael_detail::ExpandKey(key, len, rk, drk, SubWord, InvMixRowTable);
}

void EncryptBlockTable(const Row* rk, uint32_t rounds, const uint8_t* in, uint8_t* out) {
    uint32_t s0 = bo::load_le32(in) ^ rk[0][0];
    uint32_t s1 = bo::load_le32(in + 4) ^ rk[0][1];
    uint32_t s2 = bo::load_le32(in + 8) ^ rk[0][2];
    uint32_t s3 = bo::load_le32(in + 12) ^ rk[0][3];
    switch (rounds) {
        case 10:
            EncryptRounds<10>(rk, s0, s1, s2, s3);
            break;
        case 12:
            EncryptRounds<12>(rk, s0, s1, s2, s3);
            break;
        default:
            EncryptRounds<14>(rk, s0, s1, s2, s3);
            break;
    }
    bo::store_le32x4(out, s0, s1, s2, s3);
}

void DecryptBlockTable(const Row* drk, uint32_t rounds, const uint8_t* in, uint8_t* out) {
    const uint32_t* kn = drk[rounds];
    uint32_t s0 = bo::load_le32(in) ^ kn[0];
    uint32_t s1 = bo::load_le32(in + 4) ^ kn[1];
    uint32_t s2 = bo::load_le32(in + 8) ^ kn[2];
    uint32_t s3 = bo::load_le32(in + 12) ^ kn[3];
    switch (rounds) {
        case 10:
            DecryptRounds<10>(drk, s0, s1, s2, s3);
            break;
        case 12:
            DecryptRounds<12>(drk, s0, s1, s2, s3);
            break;
        default:
            DecryptRounds<14>(drk, s0, s1, s2, s3);
            break;
    }
    bo::store_le32x4(out, s0, s1, s2, s3);
}

#if defined(__x86_64__)
bool HasAesNi(const TCpuFeatures& f) {
    return f.AesNi && f.Sse41;
}
bool HasVaesAvx2(const TCpuFeatures& f) {
    return HasAesNi(f) && f.Vaes && f.Avx2;
}
bool HasVaesAvx512(const TCpuFeatures& f) {
    return HasVaesAvx2(f) && f.Avx512F;
}
#endif

// Widest first; every hardware entry shares AES-NI's key expansion, single blocks and CBC
// encryption (one chain, which wider registers cannot speed up).
constexpr TImplementation<TRijndaelCode> kImplementations[] = {
#if defined(__x86_64__)
    {"vaes-avx512",
     {rijndael_aesni::ExpandKey, rijndael_aesni::EncryptBlock, rijndael_aesni::DecryptBlock,
      rijndael_vaes_avx512::EncryptBlocks, rijndael_vaes_avx512::DecryptBlocks, rijndael_aesni::EncryptCbc,
      rijndael_vaes_avx512::DecryptCbc},
     HasVaesAvx512},
    {"vaes-avx2",
     {rijndael_aesni::ExpandKey, rijndael_aesni::EncryptBlock, rijndael_aesni::DecryptBlock,
      rijndael_vaes_avx2::EncryptBlocks, rijndael_vaes_avx2::DecryptBlocks, rijndael_aesni::EncryptCbc,
      rijndael_vaes_avx2::DecryptCbc},
     HasVaesAvx2},
    {"aes-ni",
     {rijndael_aesni::ExpandKey, rijndael_aesni::EncryptBlock, rijndael_aesni::DecryptBlock,
      rijndael_aesni::EncryptBlocks, rijndael_aesni::DecryptBlocks, rijndael_aesni::EncryptCbc,
      rijndael_aesni::DecryptCbc},
     HasAesNi},
#endif
    {"portable", {ExpandKeyTable, EncryptBlockTable, DecryptBlockTable, nullptr, nullptr, nullptr, nullptr}},
};

}  // namespace

const TImplementation<TRijndaelCode>& ChooseRijndaelImplementation() {
    return ChooseImplementation("rijndael", kImplementations);
}

TImplementationFamily RijndaelImplementations() {
    return DescribeImplementations("rijndael", {"Rijndael"}, kImplementations);
}

void TDCP_rijndael::Burn() {
    numrounds = 0;
    SecureZero(rk, sizeof(rk));
    SecureZero(drk, sizeof(drk));
    TDCP_blockcipher128::Burn();
}

void TDCP_rijndael::ScheduleKey(const void* Key, uint32_t Size) {
    // Whole bytes only: the 4 bits of a size such as 132 that do not fill a byte are dropped.
    fImpl = &ChooseRijndaelImplementation();
    numrounds = fImpl->Code.ExpandKey(static_cast<const uint8_t*>(Key), Size / 8, rk, drk);
}

void TDCP_rijndael::EncryptECB(const void* Indata, void* Outdata) {
    RequireInitialized();
    fImpl->Code.EncryptBlock(rk, numrounds, static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata));
}

void TDCP_rijndael::DecryptECB(const void* Indata, void* Outdata) {
    RequireInitialized();
    fImpl->Code.DecryptBlock(drk, numrounds, static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata));
}

void TDCP_rijndael::EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count) {
    RequireInitialized();
    if (fImpl->Code.EncryptBlocks)
        return fImpl->Code.EncryptBlocks(rk, numrounds, static_cast<const uint8_t*>(Indata),
                                         static_cast<uint8_t*>(Outdata), Count);
    TDCP_blockcipher128::EncryptBlocks(Indata, Outdata, Count);
}

void TDCP_rijndael::DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count) {
    RequireInitialized();
    if (fImpl->Code.DecryptBlocks)
        return fImpl->Code.DecryptBlocks(drk, numrounds, static_cast<const uint8_t*>(Indata),
                                         static_cast<uint8_t*>(Outdata), Count);
    TDCP_blockcipher128::DecryptBlocks(Indata, Outdata, Count);
}

// The whole blocks go to the chosen entry; the base then does the partial tail (and, on the
// portable entry, everything), so the tail stays exactly the base's.
void TDCP_rijndael::EncryptCBC(const void* Indata, void* Outdata, uint32_t Size) {
    RequireInitialized();
    uint32_t whole = 0;
    if (fImpl->Code.EncryptCbc) {
        whole = Size & ~15u;
        fImpl->Code.EncryptCbc(rk, numrounds, CV, static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata),
                               whole / 16);
    }
    TDCP_blockcipher128::EncryptCBC(static_cast<const uint8_t*>(Indata) + whole, static_cast<uint8_t*>(Outdata) + whole,
                                    Size - whole);
}

void TDCP_rijndael::DecryptCBC(const void* Indata, void* Outdata, uint32_t Size) {
    RequireInitialized();
    uint32_t whole = 0;
    if (fImpl->Code.DecryptCbc) {
        whole = Size & ~15u;
        fImpl->Code.DecryptCbc(drk, numrounds, CV, static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata),
                               whole / 16);
    }
    TDCP_blockcipher128::DecryptCBC(static_cast<const uint8_t*>(Indata) + whole, static_cast<uint8_t*>(Outdata) + whole,
                                    Size - whole);
}

bool TDCP_rijndael::SelfTest() {
    // The first entry of the AES-submission known-answer table for each key size.
    static const uint8_t kKey[32] = {0x00, 0x01, 0x02, 0x03, 0x05, 0x06, 0x07, 0x08, 0x0a, 0x0b, 0x0c,
                                     0x0d, 0x0f, 0x10, 0x11, 0x12, 0x14, 0x15, 0x16, 0x17, 0x19, 0x1a,
                                     0x1b, 0x1c, 0x1e, 0x1f, 0x20, 0x21, 0x23, 0x24, 0x25, 0x26};
    static const uint8_t kPlain[3][16] = {
        {0x50, 0x68, 0x12, 0xa4, 0x5f, 0x08, 0xc8, 0x89, 0xb9, 0x7f, 0x59, 0x80, 0x03, 0x8b, 0x83, 0x59},
        {0x2d, 0x33, 0xee, 0xf2, 0xc0, 0x43, 0x0a, 0x8a, 0x9e, 0xbf, 0x45, 0xe8, 0x09, 0xc4, 0x0b, 0xb6},
        {0x83, 0x4e, 0xad, 0xfc, 0xca, 0xc7, 0xe1, 0xb3, 0x06, 0x64, 0xb1, 0xab, 0xa4, 0x48, 0x15, 0xab}};
    static const uint8_t kCipher[3][16] = {
        {0xd8, 0xf5, 0x32, 0x53, 0x82, 0x89, 0xef, 0x7d, 0x06, 0xb5, 0x06, 0xa4, 0xfd, 0x5b, 0xe9, 0xc9},
        {0xdf, 0xf4, 0x94, 0x5e, 0x03, 0x36, 0xdf, 0x4c, 0x1c, 0x56, 0xbc, 0x70, 0x0e, 0xff, 0x83, 0x7f},
        {0x19, 0x46, 0xda, 0xbf, 0x6a, 0x03, 0xa2, 0xa2, 0xc3, 0xd0, 0xb0, 0x50, 0x80, 0xae, 0xd6, 0xfc}};
    return CipherSelfTest<TDCP_rijndael>(
        {{kKey, 128, kPlain[0], kCipher[0]}, {kKey, 192, kPlain[1], kCipher[1]}, {kKey, 256, kPlain[2], kCipher[2]}});
}
