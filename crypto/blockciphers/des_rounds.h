// SPDX-License-Identifier: GPL-3.0-or-later
// The DES core the DES sources share: the published tables, the bit movement checked at compile
// time, the round tables on expanded halves and the one-block rounds, and the entry points of the
// block code for each instruction set (des.cpp, des_x86_64.cpp, des_avx512.cpp). Everything but
// the entry points has internal linkage, so each source compiles its own copy for the
// instructions it targets.
#pragma once

#include <cstdint>
#include <utility>

#include "crypto/implementation.h"
#include "platform/ByteOrder.h"

// A key schedule as the block code consumes it: the delta schedule of one direction (the keys
// the two halves start with, then one delta per round) and the same round keys for the byte
// lanes (per round, the bytes of k0 and k1, each repeated four times), for Passes passes.
struct TDesKeys {
    const uint64_t* Schedule;
    const uint32_t (*LaneKeys)[8];
    int Passes;
};

// Count independent blocks through the passes of one direction; In and Out may be the same.
struct TDesCode {
    void (*Blocks)(const uint8_t* In, uint8_t* Out, uint32_t Count, const TDesKeys& Keys);
};

void DesBlocksPortable(const uint8_t* In, uint8_t* Out, uint32_t Count, const TDesKeys& Keys);
#if defined(__x86_64__)
void DesBlocksX86_64(const uint8_t* In, uint8_t* Out, uint32_t Count, const TDesKeys& Keys);
void DesBlocksAvx512Vbmi(const uint8_t* In, uint8_t* Out, uint32_t Count, const TDesKeys& Keys);
#endif

namespace {

// ---- The published tables. Bits are numbered from 1 at the most significant end, as in the
// standard; S-boxes are listed row by row, 16 columns per row.

// clang-format off
constexpr uint8_t kSBox[8][64] = {
    {
        14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7,
        0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
        4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0,
        15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13,
    },
    {
        15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10,
        3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
        0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15,
        13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9,
    },
    {
        10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8,
        13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
        13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7,
        1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12,
    },
    {
        7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15,
        13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
        10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4,
        3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14,
    },
    {
        2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9,
        14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
        4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14,
        11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3,
    },
    {
        12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11,
        10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
        9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6,
        4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13,
    },
    {
        4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1,
        13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
        1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2,
        6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12,
    },
    {
        13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7,
        1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
        7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8,
        2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11,
    },
};
constexpr uint8_t kIP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};
constexpr uint8_t kE[48] = {
    32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11,
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1,
};
constexpr uint8_t kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
    2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25,
};
constexpr uint8_t kPC1[56] = {
    57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18, 10, 2,
    59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36, 63, 55, 47, 39,
    31, 23, 15, 7, 62, 54, 46, 38, 30, 22, 14, 6, 61, 53, 45, 37,
    29, 21, 13, 5, 28, 20, 12, 4,
};
constexpr uint8_t kPC2[48] = {
    14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10, 23, 19, 12, 4,
    26, 8, 16, 7, 27, 20, 13, 2, 41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};
constexpr uint8_t kRotations[16] = {
    1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1,
};
// clang-format on

// ---- Bit movement. Everything below up to the lookup tables only moves bits, so its
// correctness is checked here at compile time by following every single bit through it.

// Exchanges the bits of b selected by m with the bits of a that lie n places higher.
constexpr void SwapBits(uint32_t& a, uint32_t& b, int n, uint32_t m) {
    const uint32_t t = ((a >> n) ^ b) & m;
    b ^= t;
    a ^= t << n;
}

// The initial permutation on the block's two little-endian words (w0 from bytes 0-3, w1 from
// bytes 4-7). Afterwards w1 holds the left half and w0 the right half, in the same bit order,
// and both are rotated so that the six input bits of every S-box lie side by side.
constexpr void InitialPermutation(uint32_t& w0, uint32_t& w1) {
    SwapBits(w1, w0, 4, 0x0F0F0F0F);
    SwapBits(w0, w1, 16, 0x0000FFFF);
    SwapBits(w1, w0, 2, 0x33333333);
    SwapBits(w0, w1, 8, 0x00FF00FF);
    SwapBits(w1, w0, 1, 0x55555555);
    w0 = bo::rotl32(w0, 3);
    w1 = bo::rotl32(w1, 3);
}

// The inverse: the first half of the pre-output block is expected in w1, the second in w0.
constexpr void FinalPermutation(uint32_t& w0, uint32_t& w1) {
    w0 = bo::rotr32(w0, 3);
    w1 = bo::rotr32(w1, 3);
    SwapBits(w1, w0, 1, 0x55555555);
    SwapBits(w0, w1, 8, 0x00FF00FF);
    SwapBits(w1, w0, 2, 0x33333333);
    SwapBits(w0, w1, 16, 0x0000FFFF);
    SwapBits(w1, w0, 4, 0x0F0F0F0F);
}

// Where bit k (1..32) of a half block sits in a permuted word.
struct HalfLayout {
    uint8_t pos[33] = {};
    bool ok = true;
};

constexpr uint64_t BlockBit(int k) {  // bit k (1..64) of a block, as the block's little-endian 64-bit word
    const int byte = (k - 1) / 8;
    return uint64_t{1} << (8 * byte + 7 - (k - 1) % 8);
}

constexpr HalfLayout DeriveHalfLayout() {
    HalfLayout h;
    uint8_t left[33] = {}, right[33] = {};
    for (int j = 1; j <= 64; ++j) {  // output bit j of the initial permutation is input bit kIP[j - 1]
        const uint64_t in = BlockBit(kIP[j - 1]);
        uint32_t w0 = static_cast<uint32_t>(in), w1 = static_cast<uint32_t>(in >> 32);
        InitialPermutation(w0, w1);
        const uint32_t here = j <= 32 ? w1 : w0, other = j <= 32 ? w0 : w1;
        if (other != 0 || !std::has_single_bit(here))
            h.ok = false;
        (j <= 32 ? left[j] : right[j - 32]) = static_cast<uint8_t>(std::countr_zero(here));
        uint32_t b0 = w0, b1 = w1;
        FinalPermutation(b0, b1);
        if ((uint64_t{b1} << 32 | b0) != in)
            h.ok = false;
    }
    for (int k = 1; k <= 32; ++k) {
        if (left[k] != right[k])
            h.ok = false;
        h.pos[k] = left[k];
    }
    return h;
}

constexpr HalfLayout kLayout = DeriveHalfLayout();
static_assert(kLayout.ok, "the swap steps must give the initial permutation with both halves laid out alike");

// The round function reads S-box s (0..7) from a 6-bit field: the even S-boxes from
// u = R ^ k0 at bits 2-7, 10-15, 18-23, 26-31, the odd ones from t = (R ^ k1) rotated right by 4
// at the same bits. FieldPosition gives the position in R of bit i (0..5) of that field.
constexpr int FieldPosition(int s, int i) {
    return (8 * (s / 2) + 2 + 4 * (s & 1) + i) % 32;
}

// For every S-box and field bit, which of the S-box's six input bits (0 = first) it carries;
// -1 where the layout does not fit.
struct FieldMap {
    int8_t input[8][6] = {};
    bool ok = true;
};

constexpr FieldMap DeriveFieldMap() {
    FieldMap m;
    for (int s = 0; s < 8; ++s)
        for (int i = 0; i < 6; ++i) {
            int found = -1, count = 0;
            for (int j = 0; j < 6; ++j)
                if (kLayout.pos[kE[6 * s + j]] == FieldPosition(s, i)) {
                    found = j;
                    ++count;
                }
            if (count != 1)
                m.ok = false;
            m.input[s][i] = static_cast<int8_t>(found);
        }
    return m;
}

constexpr FieldMap kFields = DeriveFieldMap();
static_assert(kFields.ok, "every S-box's expanded input must fill one field of the round function");

// ---- Round tables: S-box s followed by P, indexed by the 6-bit field value, giving the output
// bits already placed where the other half keeps them.
struct RoundTables {
    uint32_t sp[8][64] = {};
};

constexpr RoundTables DeriveRoundTables() {
    RoundTables r;
    for (int s = 0; s < 8; ++s)
        for (int x = 0; x < 64; ++x) {
            int in[6] = {};
            for (int i = 0; i < 6; ++i)
                in[kFields.input[s][i]] = (x >> i) & 1;
            const int row = in[0] * 2 + in[5];
            const int col = in[1] * 8 + in[2] * 4 + in[3] * 2 + in[4];
            const int v = kSBox[s][row * 16 + col];
            uint32_t w = 0;
            for (int o = 0; o < 4; ++o) {
                if (((v >> (3 - o)) & 1) == 0)
                    continue;
                const int fbit = 4 * s + o + 1;  // bit of the S-box layer's output
                for (int k = 1; k <= 32; ++k)
                    if (kP[k - 1] == fbit)
                        w |= uint32_t{1} << kLayout.pos[k];
            }
            r.sp[s][x] = w;
        }
    return r;
}

alignas(64) constexpr RoundTables kRound = DeriveRoundTables();

constexpr bool OutputsAreDisjoint() {
    uint32_t seen = 0;
    for (int s = 0; s < 8; ++s) {
        uint32_t mine = 0;
        for (int x = 0; x < 64; ++x)
            mine |= kRound.sp[s][x];
        if (seen & mine)
            return false;
        seen |= mine;
    }
    return seen == 0xFFFFFFFF;
}
static_assert(OutputsAreDisjoint(), "each round table must drive its own bits of the half block");

// ---- Key schedule. Permuted choice 1 transposes the key's 8x8 bit matrix with three swap steps
// (each key column becomes a byte) and cuts C and D out of the result; C and D are 28-bit values
// with their bit 1 at bit 27.
constexpr void PermutedChoice1(uint64_t key, uint32_t& c, uint32_t& d) {
    uint64_t t = (key ^ (key >> 7)) & 0x00AA00AA00AA00AAULL;
    key ^= t ^ (t << 7);
    t = (key ^ (key >> 14)) & 0x0000CCCC0000CCCCULL;
    key ^= t ^ (t << 14);
    t = (key ^ (key >> 28)) & 0x00000000F0F0F0F0ULL;
    key ^= t ^ (t << 28);
    const uint32_t lo = static_cast<uint32_t>(key), hi = static_cast<uint32_t>(key >> 32);
    c = hi >> 4;
    d = ((lo & 0x0000FF00) << 12) | ((lo & 0x00FF0000) >> 4) | ((lo >> 20) & 0x00000FF0) | (hi & 0x0000000F);
}

constexpr bool CheckPermutedChoice1() {
    for (int k = 1; k <= 64; ++k) {
        uint32_t c = 0, d = 0;
        PermutedChoice1(BlockBit(k), c, d);
        uint32_t wantC = 0, wantD = 0;
        for (int i = 0; i < 56; ++i)
            if (kPC1[i] == k)
                (i < 28 ? wantC : wantD) = uint32_t{1} << (27 - i % 28);
        if (c != wantC || d != wantD)
            return false;
    }
    return true;
}
static_assert(CheckPermutedChoice1(), "the transposition must give permuted choice 1");

// Permuted choice 2 reads 24 bits of C and 24 of D; each is cut into four 6-bit groups that
// index one table apiece. The groups list bit positions within C and D.
constexpr int kGroupC[4][6] = {
    {0, 1, 2, 4, 5, 7}, {8, 9, 11, 12, 13, 14}, {15, 16, 17, 18, 20, 21}, {22, 23, 24, 25, 26, 27}};
constexpr int kGroupD[4][6] = {
    {0, 1, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {14, 15, 16, 17, 19, 20}, {22, 23, 24, 25, 26, 27}};

constexpr uint32_t GroupC0(uint32_t c) {
    return (c & 0x07) | ((c >> 1) & 0x18) | ((c >> 2) & 0x20);
}
constexpr uint32_t GroupC1(uint32_t c) {
    return ((c >> 8) & 0x03) | ((c >> 9) & 0x3C);
}
constexpr uint32_t GroupC2(uint32_t c) {
    return ((c >> 15) & 0x0F) | ((c >> 16) & 0x30);
}
constexpr uint32_t GroupC3(uint32_t c) {
    return (c >> 22) & 0x3F;
}
constexpr uint32_t GroupD0(uint32_t d) {
    return (d & 0x03) | ((d >> 1) & 0x3C);
}
constexpr uint32_t GroupD1(uint32_t d) {
    return (d >> 7) & 0x3F;
}
constexpr uint32_t GroupD2(uint32_t d) {
    return ((d >> 14) & 0x0F) | ((d >> 15) & 0x30);
}
constexpr uint32_t GroupD3(uint32_t d) {
    return (d >> 22) & 0x3F;
}

// The group extractors agree with the group lists, and the groups hold exactly the bits that
// permuted choice 2 uses.
constexpr bool CheckGroups() {
    using Extract = uint32_t (*)(uint32_t);
    constexpr Extract cx[4] = {GroupC0, GroupC1, GroupC2, GroupC3};
    constexpr Extract dx[4] = {GroupD0, GroupD1, GroupD2, GroupD3};
    for (int half = 0; half < 2; ++half)
        for (int p = 0; p < 28; ++p) {
            const int cdbit = 28 * half + 28 - p;  // position p of C or D as a bit of C|D (1..56)
            bool used = false;
            for (int n = 0; n < 48; ++n)
                used = used || kPC2[n] == cdbit;
            int hits = 0;
            for (int g = 0; g < 4; ++g) {
                const uint32_t got = (half == 0 ? cx[g] : dx[g])(uint32_t{1} << p);
                uint32_t want = 0;
                for (int i = 0; i < 6; ++i)
                    if ((half == 0 ? kGroupC[g][i] : kGroupD[g][i]) == p)
                        want = uint32_t{1} << i;
                if (got != want)
                    return false;
                hits += want != 0;
            }
            if (hits != (used ? 1 : 0))
                return false;
        }
    return true;
}
static_assert(CheckGroups(), "the 6-bit groups must cover exactly the bits of permuted choice 2");

// A round key is two words: k0 is XORed into R for the even S-boxes and k1 for the odd ones,
// each key bit at the position of the expanded bit it meets. The tables build them rotated
// right by 2 (k0) and 6 (k1), where every S-box's six key bits fill the low six bits of one
// byte; the key bits from C then occupy bytes 0-1 and those from D bytes 2-3, so the C tables
// give k0's bytes 0-1 in their low half and k1's in their high half, and the D tables give
// k0's bytes 2-3 in their low half and k1's in their high half.
struct KeyTables {
    uint32_t c[4][64] = {};
    uint32_t d[4][64] = {};
    bool ok = true;
};

constexpr KeyTables DeriveKeyTables() {
    KeyTables t;
    for (int half = 0; half < 2; ++half)
        for (int g = 0; g < 4; ++g)
            for (int x = 0; x < 64; ++x) {
                uint32_t w = 0;
                for (int i = 0; i < 6; ++i) {
                    if (((x >> i) & 1) == 0)
                        continue;
                    const int p = half == 0 ? kGroupC[g][i] : kGroupD[g][i];
                    const int cdbit = 28 * half + 28 - p;
                    for (int n = 1; n <= 48; ++n) {
                        if (kPC2[n - 1] != cdbit)
                            continue;
                        const int word = ((n - 1) / 6) & 1;  // even S-boxes take k0, odd ones k1
                        const int pre = (kLayout.pos[kE[n - 1]] - (word == 0 ? 2 : 6) + 32) % 32;
                        if ((pre >= 16) != (half == 1))
                            t.ok = false;
                        const int bit = half == 0 ? pre + 16 * word : pre - 16 + 16 * word;
                        if (bit < 0 || bit > 31 || (w >> bit) & 1)
                            t.ok = false;
                        else
                            w |= uint32_t{1} << bit;
                    }
                }
                (half == 0 ? t.c : t.d)[g][x] = w;
            }
    return t;
}

alignas(64) constexpr KeyTables kKey = DeriveKeyTables();
static_assert(kKey.ok, "the key bits from C and D must fall into separate halves of the round key");

// ---- Expanded halves. The round function reads the even S-boxes from R ^ k0 at bits 2-7,
// 10-15, 18-23 and 26-31 and the odd ones from (R ^ k1) rotated right by 4 at the same bits.
// The expanded form of a half holds both views in one 64-bit word: the half masked to those
// fields in the low word, the half rotated right by 4 and masked in the high word. Every byte
// then carries one S-box's six input bits at bits 2-7 above two zero bits, which makes the byte
// itself half the byte offset of the S-box's entry in a table of eight-byte entries. Expansion
// only copies bits, so it commutes with XOR: the rounds run on expanded halves from the initial
// permutation to the final one, a round key is expanded once when it is scheduled, and each
// S-box table gives its output (after P) already expanded. A round is then one XOR with the
// round key, eight byte extractions and eight lookups.

constexpr uint32_t kFieldBits = 0xFCFCFCFC;

constexpr uint64_t Expand(uint32_t h) {
    return (h & kFieldBits) | uint64_t{bo::rotr32(h, 4) & kFieldBits} << 32;
}

constexpr uint32_t Compress(uint64_t x) {
    return (static_cast<uint32_t>(x) & kFieldBits) | (bo::rotl32(static_cast<uint32_t>(x >> 32), 4) & ~kFieldBits);
}

constexpr bool ExpansionKeepsEveryBit() {
    for (int k = 0; k < 32; ++k)
        if (Compress(Expand(uint32_t{1} << k)) != uint32_t{1} << k)
            return false;
    return true;
}
static_assert(ExpansionKeepsEveryBit(), "a half must come back whole from its expanded form");

// Table b serves byte b of an expanded word: bytes 0-3 carry the even S-boxes 0, 2, 4, 6 and
// bytes 4-7 the odd ones 1, 3, 5, 7.
struct ExpandedTables {
    uint64_t t[8][64] = {};
};

constexpr ExpandedTables DeriveExpandedTables() {
    ExpandedTables e;
    for (int b = 0; b < 8; ++b) {
        const int s = b < 4 ? 2 * b : 2 * (b - 4) + 1;
        for (int f = 0; f < 64; ++f)
            e.t[b][f] = Expand(kRound.sp[s][f]);
    }
    return e;
}

alignas(64) constexpr ExpandedTables kSp = DeriveExpandedTables();

// The entry of table b for byte b of an expanded word x.
inline uint64_t Sp(int b, uint64_t x) {
    const char* base = reinterpret_cast<const char*>(kSp.t);
    return *reinterpret_cast<const uint64_t*>(base + sizeof(kSp.t[0]) * b + 2 * ((x >> (8 * b)) & 0xFF));
}

// ---- One block at a time, where the time from one round to the next decides.

// target XOR f(x) for x an expanded half, key offset included. The eight S-box outputs drive
// disjoint bits, so OR, addition and XOR combine them alike; the mix keeps the optimiser from
// turning the combination into one serial chain. The two lookups whose indices take a single
// instruction (bytes 0 and 7) meet the target first, the other six follow as a tree.
inline uint64_t FInto(uint64_t target, uint64_t x) {
    const uint64_t early = target ^ (Sp(0, x) | Sp(7, x));
    const uint64_t p1 = Sp(1, x) | Sp(2, x), p2 = Sp(3, x) | Sp(4, x), p3 = Sp(5, x) | Sp(6, x);
    return (p1 + p2) ^ (early ^ p3);
}

// Sixteen rounds on one block's expanded halves a and b, each XORed with the key of its next
// use; at the end the halves change places, as the final permutation, or the next pass,
// expects them.
inline void Pass(uint64_t& a, uint64_t& b, const uint64_t* delta) {
#pragma GCC unroll 8
    for (int i = 0; i < 16; i += 2) {
        b = FInto(b, a);
        a ^= delta[i];
        a = FInto(a, b);
        b ^= delta[i + 1];
    }
    std::swap(a, b);
}

// ---- Whole blocks.

// The initial permutation and expansion of one block, and the way back.
inline void LoadBlock(const uint8_t* p, uint64_t& a, uint64_t& b) {
    const uint64_t block = bo::load_le64(p);
    uint32_t w0 = static_cast<uint32_t>(block), w1 = static_cast<uint32_t>(block >> 32);
    InitialPermutation(w0, w1);
    a = Expand(w0);
    b = Expand(w1);
}

inline void StoreBlock(uint8_t* p, uint64_t a, uint64_t b) {
    uint32_t w0 = Compress(a), w1 = Compress(b);
    FinalPermutation(w0, w1);
    bo::store_le64(p, uint64_t{w1} << 32 | w0);
}

// How many blocks go side by side.
constexpr int kLanes = 4;

// Count blocks through all passes of a delta schedule (first keys, then the deltas), kLanes side
// by side, each of them stepped through a round before the next round; Round::Step(a, b, delta)
// is one round for one block: b ^= f(a), then a takes its key delta.
template <typename Round, int W>
inline void WidePass(uint64_t (&a)[W], uint64_t (&b)[W], const uint64_t* delta) {
#pragma GCC unroll 8
    for (int i = 0; i < 16; i += 2) {
#pragma GCC unroll 4
        for (int j = 0; j < W; ++j)
            Round::Step(a[j], b[j], delta + i);
#pragma GCC unroll 4
        for (int j = 0; j < W; ++j)
            Round::Step(b[j], a[j], delta + i + 1);
    }
#pragma GCC unroll 4
    for (int j = 0; j < W; ++j)
        std::swap(a[j], b[j]);
}

template <typename Round, int Passes>
void CryptBlocks(const uint8_t* in, uint8_t* out, uint32_t count, const uint64_t* schedule) {
    const uint64_t* delta = schedule + 2;
    for (; count >= kLanes; count -= kLanes, in += 8 * kLanes, out += 8 * kLanes) {
        uint64_t a[kLanes], b[kLanes];
        for (int j = 0; j < kLanes; ++j) {
            LoadBlock(in + 8 * j, a[j], b[j]);
            a[j] ^= schedule[0];
            b[j] ^= schedule[1];
        }
        for (int p = 0; p < Passes; ++p)
            WidePass<Round, kLanes>(a, b, delta + 16 * p);
        for (int j = 0; j < kLanes; ++j)
            StoreBlock(out + 8 * j, a[j], b[j]);
    }
    for (; count != 0; --count, in += 8, out += 8) {
        uint64_t a, b;
        LoadBlock(in, a, b);
        a ^= schedule[0];
        b ^= schedule[1];
        for (int p = 0; p < Passes; ++p)
            Pass(a, b, delta + 16 * p);
        StoreBlock(out, a, b);
    }
}

template <typename Round>
void CryptBlocks(const uint8_t* in, uint8_t* out, uint32_t count, const TDesKeys& keys) {
    if (keys.Passes == 3)
        CryptBlocks<Round, 3>(in, out, count, keys.Schedule);
    else
        CryptBlocks<Round, 1>(in, out, count, keys.Schedule);
}

}  // namespace
