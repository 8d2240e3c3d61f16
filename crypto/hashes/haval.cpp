// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/hashes/haval.h"

#include <utility>

#include "crypto/selftest.h"
#include "platform/ByteOrder.h"

using bo::rotr32;

namespace {

// The step constants of passes 2 to 5: 128 consecutive 32-bit words of the fractional part of
// pi, following the eight of the initial value; 32 per pass in step order. Pass 1 has none.
constexpr uint32_t kK[128] = {
    0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C, 0xC0AC29B7, 0xC97C50DD, 0x3F84D5B5, 0xB5470917, 0x9216D5D9,
    0x8979FB1B, 0xD1310BA6, 0x98DFB5AC, 0x2FFD72DB, 0xD01ADFB7, 0xB8E1AFED, 0x6A267E96, 0xBA7C9045, 0xF12C7F99,
    0x24A19947, 0xB3916CF7, 0x0801F2E2, 0x858EFC16, 0x636920D8, 0x71574E69, 0xA458FEA3, 0xF4933D7E, 0x0D95748F,
    0x728EB658, 0x718BCD58, 0x82154AEE, 0x7B54A41D, 0xC25A59B5, 0x9C30D539, 0x2AF26013, 0xC5D1B023, 0x286085F0,
    0xCA417918, 0xB8DB38EF, 0x8E79DCB0, 0x603A180E, 0x6C9E0E8B, 0xB01E8A3E, 0xD71577C1, 0xBD314B27, 0x78AF2FDA,
    0x55605C60, 0xE65525F3, 0xAA55AB94, 0x57489862, 0x63E81440, 0x55CA396A, 0x2AAB10B6, 0xB4CC5C34, 0x1141E8CE,
    0xA15486AF, 0x7C72E993, 0xB3EE1411, 0x636FBC2A, 0x2BA9C55D, 0x741831F6, 0xCE5C3E16, 0x9B87931E, 0xAFD6BA33,
    0x6C24CF5C, 0x7A325381, 0x28958677, 0x3B8F4898, 0x6B4BB9AF, 0xC4BFE81B, 0x66282193, 0x61D809CC, 0xFB21A991,
    0x487CAC60, 0x5DEC8032, 0xEF845D5D, 0xE98575B1, 0xDC262302, 0xEB651B88, 0x23893E81, 0xD396ACC5, 0x0F6D6FF3,
    0x83F44239, 0x2E0B4482, 0xA4842004, 0x69C8F04A, 0x9E1F9B5E, 0x21C66842, 0xF6E96C9A, 0x670C9C61, 0xABD388F0,
    0x6A51A0D2, 0xD8542F68, 0x960FA728, 0xAB5133A3, 0x6EEF0B6C, 0x137A3BE4, 0xBA3BF050, 0x7EFB2A98, 0xA1F1651D,
    0x39AF0176, 0x66CA593E, 0x82430E88, 0x8CEE8619, 0x456F9FB4, 0x7D84A5C3, 0x3B8B5EBE, 0xE06F75D8, 0x85C12073,
    0x401A449F, 0x56C16AA6, 0x4ED3AA62, 0x363F7706, 0x1BFEDF72, 0x429B023D, 0x37D0D724, 0xD00A1248, 0xDB0FEAD3,
    0x49F1C09B, 0x075372C9, 0x80991B7B, 0x25D479D8, 0xF6E8DEF7, 0xE3FE501A, 0xB6794C3B, 0x976CE0BD, 0x04C006BA,
    0xC1A94FB6, 0x409F60C4,
};

// The message word each step of passes 2 to 5 reads; pass 1 reads them in order.
constexpr uint8_t kOrder[4][32] = {
    {5,  14, 26, 18, 11, 28, 7,  16, 0,  23, 20, 22, 1, 10, 4,  8,
     30, 3,  21, 9,  17, 24, 29, 6,  19, 12, 15, 13, 2, 25, 31, 27},
    {19, 9,  4, 20, 28, 17, 8,  22, 29, 14, 25, 12, 24, 30, 16, 26,
     31, 15, 7, 3,  1,  0,  18, 27, 13, 6,  21, 10, 23, 11, 5,  2},
    {24, 4,  0,  14, 2, 7,  28, 23, 26, 6,  30, 20, 18, 25, 19, 3,
     22, 11, 31, 21, 8, 27, 12, 9,  1,  29, 5,  15, 17, 10, 16, 13},
    {27, 3, 21, 26, 17, 11, 20, 29, 19, 0,  12, 7,  13, 8, 31, 10,
     5,  9, 14, 30, 18, 6,  28, 24, 2,  23, 16, 22, 4,  1, 25, 15},
};

// The five Boolean functions, with their own parameters named x6 .. x0.
inline uint32_t F1(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
    return (x1 & (x0 ^ x4)) ^ (x2 & x5) ^ (x3 & x6) ^ x0;
}
inline uint32_t F2(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
    return (x2 & ((x1 & ~x3) ^ (x4 & x5) ^ x6 ^ x0)) ^ (x4 & (x1 ^ x5)) ^ (x3 & x5) ^ x0;
}
inline uint32_t F3(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
    return (x3 & ((x1 & x2) ^ x6 ^ x0)) ^ (x1 & x4) ^ (x2 & x5) ^ x0;
}
inline uint32_t F4(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
    return (x4 & ((x5 & ~x2) ^ (x3 & ~x6) ^ x1 ^ x6 ^ x0)) ^ (x3 & ((x1 & x2) ^ x5 ^ x6)) ^ (x2 & x6) ^ x0;
}
inline uint32_t F5(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
    return (x0 & ((x1 & x2 & x3) ^ ~x5)) ^ (x1 & x4) ^ (x2 & x5) ^ (x3 & x6);
}

// Each pass feeds the step's registers x6 .. x0 to its function in its own order.
template <int Pass>
inline uint32_t Phi(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
    if constexpr (Pass == 1)
        return F1(x3, x4, x1, x0, x5, x2, x6);
    else if constexpr (Pass == 2)
        return F2(x6, x2, x1, x0, x3, x4, x5);
    else if constexpr (Pass == 3)
        return F3(x2, x6, x0, x4, x3, x1, x5);
    else if constexpr (Pass == 4)
        return F4(x1, x5, x3, x2, x0, x4, x6);
    else
        return F5(x2, x5, x0, x6, x4, x3, x1);
}

// Step I of a pass: x7 .. x0 are t[7 - I] .. t[0 - I] (indices modulo 8), and x7 is replaced.
// Every index is a constant once the steps are expanded, so t lives in registers.
template <int Pass, int I>
inline void Step(uint32_t (&t)[8], const uint32_t* W) {
    constexpr int r = 8 - (I & 7);
    uint32_t& x7 = t[(7 + r) & 7];
    const uint32_t f = Phi<Pass>(t[(6 + r) & 7], t[(5 + r) & 7], t[(4 + r) & 7], t[(3 + r) & 7], t[(2 + r) & 7],
                                 t[(1 + r) & 7], t[r & 7]);
    if constexpr (Pass == 1)
        x7 = rotr32(f, 7) + rotr32(x7, 11) + W[I];
    else
        x7 = rotr32(f, 7) + rotr32(x7, 11) + W[kOrder[Pass - 2][I]] + kK[32 * (Pass - 2) + I];
}

template <int Pass, int... I>
inline void RunPass(uint32_t (&t)[8], const uint32_t* W, std::integer_sequence<int, I...>) {
    (Step<Pass, I>(t, W), ...);
}

template <int Pass>
inline void RunPass(uint32_t (&t)[8], const uint32_t* W) {
    RunPass<Pass>(t, W, std::make_integer_sequence<int, 32>());
}

}  // namespace

void TDCP_haval::Init() {
    // The first eight 32-bit words of the fractional part of pi.
    static constexpr uint32_t kInitial[8] = {
        0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344, 0xA4093822, 0x299F31D0, 0x082EFA98, 0xEC4E6C89,
    };
    StartMessage();
    for (int i = 0; i < 8; ++i)
        CurrentHash[i] = kInitial[i];
}

void TDCP_haval::Compress(const uint8_t* Block) {
    uint32_t W[32];
    for (int i = 0; i < 32; ++i)
        W[i] = bo::load_le32(Block + 4 * i);
    uint32_t t[8];
    for (int i = 0; i < 8; ++i)
        t[i] = CurrentHash[i];
    RunPass<1>(t, W);
    RunPass<2>(t, W);
    RunPass<3>(t, W);
    RunPass<4>(t, W);
    RunPass<5>(t, W);
    for (int i = 0; i < 8; ++i)
        CurrentHash[i] += t[i];
    SecureZero(W, sizeof(W));
}

void TDCP_haval::Final(void* Digest) {
    RequireInitialized();
    Pad(PaddingByte(), 118);
    // The trailer field: version 1 in bits 0-2, 5 passes in bits 3-5, a 256-bit digest in bits
    // 6-15, low byte first; then the 64-bit bit count, low word first.
    HashBuffer[118] = 0x29;
    HashBuffer[119] = 0x40;
    bo::store_le64(HashBuffer + 120, LenLo);
    Compress(HashBuffer);
    for (int i = 0; i < 8; ++i)
        bo::store_le32(static_cast<uint8_t*>(Digest) + 4 * i, CurrentHash[i]);
    Burn();
}

bool TDCP_haval::SelfTest() {
    static const uint8_t kAlphabetDigest[32] = {0x1a, 0x1d, 0xc8, 0x09, 0x9b, 0xda, 0xa7, 0xf3, 0x5b, 0x4d, 0xa4,
                                                0xe8, 0x05, 0xf1, 0xa2, 0x8f, 0xee, 0x90, 0x9d, 0x8d, 0xee, 0x92,
                                                0x01, 0x98, 0x18, 0x5c, 0xbc, 0xae, 0xd8, 0xa1, 0x0a, 0x8d};
    static const uint8_t kMixedDigest[32] = {0xc5, 0x64, 0x7f, 0xc6, 0xc1, 0x87, 0x7f, 0xff, 0x96, 0x74, 0x2f,
                                             0x27, 0xe9, 0x26, 0x6b, 0x68, 0x74, 0x89, 0x4f, 0x41, 0xa0, 0x8f,
                                             0x59, 0x13, 0x03, 0x3d, 0x9d, 0x53, 0x2a, 0xed, 0xdb, 0x39};
    return HashSelfTest<TDCP_haval>("abcdefghijklmnopqrstuvwxyz", kAlphabetDigest,
                                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", kMixedDigest);
}
