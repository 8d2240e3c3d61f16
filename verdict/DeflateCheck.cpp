// SPDX-License-Identifier: GPL-3.0-or-later
#include "verdict/DeflateCheck.h"

#include <array>

namespace verdict {

namespace {

constexpr int kMaxBits = 15;

class TBits {
public:
    TBits(const uint8_t* d, size_t n) : fData(d), fSize(n) {}

    // False once the bytes are exhausted (the head ends: not an error of the stream).
    bool Get(int count, uint32_t& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (fPos >= fSize)
                return false;
            value |= ((fData[fPos] >> fBit) & 1u) << i;
            if (++fBit == 8) {
                fBit = 0;
                ++fPos;
            }
        }
        return true;
    }
    void AlignToByte() {
        if (fBit) {
            fBit = 0;
            ++fPos;
        }
    }
    bool SkipBytes(size_t n) {
        if (fPos + n > fSize) {
            fPos = fSize;
            return false;
        }
        fPos += n;
        return true;
    }

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fPos = 0;
    int fBit = 0;
};

// A canonical Huffman code: the number of codes of each length and the symbols in code order.
struct THuffman {
    std::array<uint16_t, kMaxBits + 1> Count{};
    std::array<uint16_t, 288> Symbol{};
};

enum class TBuild { Complete, Incomplete, Oversubscribed };

TBuild Build(THuffman& h, const uint8_t* lengths, int n) {
    h.Count.fill(0);
    for (int s = 0; s < n; ++s)
        ++h.Count[lengths[s]];
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
        left = 2 * left - h.Count[len];
        if (left < 0)
            return TBuild::Oversubscribed;
    }
    std::array<uint16_t, kMaxBits + 2> offset{};
    for (int len = 1; len < kMaxBits; ++len)
        offset[len + 1] = static_cast<uint16_t>(offset[len] + h.Count[len]);
    for (int s = 0; s < n; ++s)
        if (lengths[s])
            h.Symbol[offset[lengths[s]]++] = static_cast<uint16_t>(s);
    return left == 0 ? TBuild::Complete : TBuild::Incomplete;
}

// Decodes one symbol: -1 when the bytes end, -2 for a code the table does not hold.
int Decode(TBits& in, const THuffman& h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
        uint32_t bit;
        if (!in.Get(1, bit))
            return -1;
        code |= static_cast<int>(bit);
        const int count = h.Count[len];
        if (code - count < first)
            return h.Symbol[index + (code - first)];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return -2;
}

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                        33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

enum class TStep { Ok, Ended, Broken };

class TChecker {
public:
    TChecker(const uint8_t* d, size_t n, uint32_t maxSymbols) : fIn(d, n), fMax(maxSymbols) {}

    TDeflateCheck Run() {
        TDeflateCheck result;
        for (;;) {
            uint32_t last, type;
            if (!fIn.Get(1, last) || !fIn.Get(2, type))
                break;
            TStep step = TStep::Broken;
            if (type == 0)
                step = Stored();
            else if (type == 1)
                step = Fixed();
            else if (type == 2)
                step = Dynamic();
            if (step == TStep::Broken) {
                result.Symbols = fSymbols;
                return result;
            }
            if (step == TStep::Ended || fSymbols >= fMax)
                break;
            if (last) {
                result.StreamEnded = true;
                break;
            }
        }
        result.Valid = true;
        result.Symbols = fSymbols;
        return result;
    }

private:
    TStep Stored() {
        fIn.AlignToByte();
        uint32_t len, nlen;
        if (!fIn.Get(16, len) || !fIn.Get(16, nlen))
            return TStep::Ended;
        if ((len ^ 0xFFFF) != nlen)
            return TStep::Broken;
        fOutput += len;
        return fIn.SkipBytes(len) ? TStep::Ok : TStep::Ended;
    }

    TStep Fixed() {
        std::array<uint8_t, 288 + 30> lengths{};
        for (int s = 0; s < 288; ++s)
            lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        for (int s = 0; s < 30; ++s)
            lengths[288 + s] = 5;
        Build(fLiterals, lengths.data(), 288);
        Build(fDistances, lengths.data() + 288, 30);
        return Symbols();
    }

    TStep Dynamic() {
        uint32_t hlit, hdist, hclen;
        if (!fIn.Get(5, hlit) || !fIn.Get(5, hdist) || !fIn.Get(4, hclen))
            return TStep::Ended;
        const int nlen = static_cast<int>(hlit) + 257, ndist = static_cast<int>(hdist) + 1;
        if (nlen > 286 || ndist > 30)
            return TStep::Broken;
        static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        std::array<uint8_t, 320> lengths{};
        for (uint32_t i = 0; i < hclen + 4; ++i) {
            uint32_t v;
            if (!fIn.Get(3, v))
                return TStep::Ended;
            lengths[kOrder[i]] = static_cast<uint8_t>(v);
        }
        THuffman codeLengths;
        if (Build(codeLengths, lengths.data(), 19) != TBuild::Complete)
            return TStep::Broken;
        lengths.fill(0);
        for (int i = 0; i < nlen + ndist;) {
            const int sym = Decode(fIn, codeLengths);
            if (sym == -1)
                return TStep::Ended;
            if (sym < 0)
                return TStep::Broken;
            if (sym < 16) {
                lengths[i++] = static_cast<uint8_t>(sym);
                continue;
            }
            uint32_t extra;
            uint8_t value = 0;
            int repeat;
            if (sym == 16) {
                if (i == 0)
                    return TStep::Broken;
                value = lengths[i - 1];
                if (!fIn.Get(2, extra))
                    return TStep::Ended;
                repeat = 3 + static_cast<int>(extra);
            } else if (sym == 17) {
                if (!fIn.Get(3, extra))
                    return TStep::Ended;
                repeat = 3 + static_cast<int>(extra);
            } else {
                if (!fIn.Get(7, extra))
                    return TStep::Ended;
                repeat = 11 + static_cast<int>(extra);
            }
            if (i + repeat > nlen + ndist)
                return TStep::Broken;
            while (repeat--)
                lengths[i++] = value;
        }
        // The end-of-block code must exist; a code may be incomplete only if it is a single
        // one-bit code, and distances may have no code at all.
        if (lengths[256] == 0)
            return TStep::Broken;
        auto acceptable = [](TBuild b, const THuffman& h, int n) {
            return b == TBuild::Complete || (b == TBuild::Incomplete && h.Count[0] == n - 1);
        };
        if (!acceptable(Build(fLiterals, lengths.data(), nlen), fLiterals, nlen))
            return TStep::Broken;
        const TBuild d = Build(fDistances, lengths.data() + nlen, ndist);
        if (!acceptable(d, fDistances, ndist) && fDistances.Count[0] != ndist)
            return TStep::Broken;
        return Symbols();
    }

    TStep Symbols() {
        for (;;) {
            if (fSymbols >= fMax)
                return TStep::Ended;
            const int sym = Decode(fIn, fLiterals);
            if (sym == -1)
                return TStep::Ended;
            if (sym < 0 || sym > 285)
                return TStep::Broken;
            ++fSymbols;
            if (sym < 256) {
                ++fOutput;
                continue;
            }
            if (sym == 256)
                return TStep::Ok;
            uint32_t extra;
            const int l = sym - 257;
            if (!fIn.Get(kLengthExtra[l], extra))
                return TStep::Ended;
            const uint32_t length = kLengthBase[l] + extra;
            const int dsym = Decode(fIn, fDistances);
            if (dsym == -1)
                return TStep::Ended;
            if (dsym < 0 || dsym > 29)
                return TStep::Broken;
            if (!fIn.Get(kDistanceExtra[dsym], extra))
                return TStep::Ended;
            if (kDistanceBase[dsym] + extra > fOutput)
                return TStep::Broken;  // reaches back before the start
            fOutput += length;
        }
    }

    TBits fIn;
    uint32_t fMax;
    uint32_t fSymbols = 0;
    uint64_t fOutput = 0;
    THuffman fLiterals, fDistances;
};

}  // namespace

TDeflateCheck CheckDeflate(const uint8_t* Data, size_t Size, uint32_t MaxSymbols) {
    return TChecker(Data, Size, MaxSymbols).Run();
}

double DeflateEvidenceBits(const TDeflateCheck& Check) {
    if (!Check.Valid)
        return 0;
    const uint32_t n = Check.Symbols;
    return n >= 128 ? 20 : n >= 64 ? 16 : n >= 32 ? 11 : n >= 16 ? 7 : 0;
}

}  // namespace verdict
