// SPDX-License-Identifier: GPL-3.0-or-later
#include "verdict/UnicodeModels.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/Utf8.h"
#include "verdict/Evidence.h"
#include "verdict/TextPriors.h"

namespace verdict {

namespace {

// Weight of the prior against the characters seen.
constexpr double kCodePointAlpha = 64;
// The choice of cut at the end of the head: one of four.
constexpr double kCutBits = 2;
constexpr uint32_t kInvalid = 0xFFFFFFFF;

// The code points of a text: ASCII counted apart (most text is mostly ASCII), the others listed.
struct TCodePoints {
    std::array<uint32_t, 128> Ascii{};
    std::vector<uint32_t> Other;
    uint32_t Total = 0;
    bool First = true, ByteOrderMark = false;

    void Add(uint32_t cp) {
        if (First)
            ByteOrderMark = cp == 0xFEFF;
        First = false;
        ++Total;
        if (cp < 0x80)
            ++Ascii[cp];
        else
            Other.push_back(cp);
    }
};

// Decodes UTF-8. Returns the number of bytes decoded (a sequence cut off by the end is not), or
// kInvalid when the bytes are not well-formed UTF-8 (overlong forms, surrogates and values above
// U+10FFFF included) or hold a character text never does.
uint32_t DecodeUtf8(const uint8_t* d, size_t n, TCodePoints& cps) {
    const auto& ascii = ProsePrior();
    size_t i = 0;
    while (i < n) {
        const uint8_t b = d[i];
        if (b < 0x80) {
            if (ascii[b] == 0)
                return kInvalid;
            cps.Add(b);
            ++i;
            continue;
        }
        uint32_t cp;
        bool cut;
        const size_t len = DecodeUtf8Sequence(d + i, n - i, cp, &cut);
        if (len == 0)
            return cut ? static_cast<uint32_t>(i) : kInvalid;  // cut off by the end of the head, or not UTF-8
        cps.Add(cp);
        i += len;
    }
    return static_cast<uint32_t>(n);
}

bool IsPrintableAscii(uint32_t b) {
    return (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r';
}

// Decodes UTF-16 in either byte order, pairing surrogates; same results as DecodeUtf8. Two
// misreadings are ruled out as well: UTF-16 in the other byte order (a quarter or more of the
// characters would be U+xx00, rare in every script) and 8-bit text (three quarters or more of
// the characters would be pairs of printable ASCII bytes, as against about a fifth for CJK).
uint32_t DecodeUtf16(const uint8_t* d, size_t n, bool bigEndian, TCodePoints& cps) {
    const auto& ascii = ProsePrior();
    auto unit = [&](size_t i) -> uint32_t {
        return bigEndian ? (uint32_t{d[i]} << 8 | d[i + 1]) : bo::load_le16(d + i);
    };
    size_t i = 0;
    uint32_t swapped = 0, asciiPairs = 0;
    while (i + 2 <= n) {
        const uint32_t u = unit(i);
        if ((u < 0x80 && ascii[u] == 0) || (u >= 0xDC00 && u <= 0xDFFF))
            return kInvalid;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 4 > n)
                break;  // cut off by the end of the head
            const uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return kInvalid;
            cps.Add(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
            i += 4;
            continue;
        }
        cps.Add(u);
        swapped += (u & 0xFF) == 0;
        asciiPairs += IsPrintableAscii(u >> 8) && IsPrintableAscii(u & 0xFF);
        i += 2;
    }
    const uint32_t units = static_cast<uint32_t>(i / 2);
    if (units > 0 && (4 * swapped >= units || 4 * asciiPairs >= 3 * units))
        return kInvalid;
    return static_cast<uint32_t>(i);
}

// log2 of the Polya probability of the code point sequence (counts are all that matter).
double Log2Probability(TCodePoints& cps) {
    TPolyaScore score(kCodePointAlpha);
    for (uint32_t c = 0; c < 0x80; ++c)
        score.Add(cps.Ascii[c], CodePointPrior(c));
    // Counting the others: a table for the Basic Multilingual Plane once there are enough of
    // them to pay for it, sorting otherwise.
    auto& other = cps.Other;
    if (other.size() > 4096) {
        std::vector<uint32_t> count(0x10000);
        std::vector<uint32_t> beyond;
        for (uint32_t cp : other) {
            if (cp < 0x10000)
                ++count[cp];
            else
                beyond.push_back(cp);
        }
        for (uint32_t cp = 0x80; cp < 0x10000; ++cp)
            if (count[cp])
                score.Add(count[cp], CodePointPrior(cp));
        other.swap(beyond);
    }
    std::sort(other.begin(), other.end());
    for (size_t i = 0; i < other.size();) {
        size_t j = i + 1;
        while (j < other.size() && other[j] == other[i])
            ++j;
        score.Add(static_cast<uint32_t>(j - i), CodePointPrior(other[i]));
        i = j;
    }
    return score.Log2Probability(cps.Total);
}

}  // namespace

TUnicodeScore UnicodeTextBits(const uint8_t* Data, size_t Size, TUnicodeForm Form) {
    TUnicodeScore result;
    TCodePoints cps;
    const uint32_t used = Form == TUnicodeForm::Utf8 ? DecodeUtf8(Data, Size, cps)
                                                     : DecodeUtf16(Data, Size, Form == TUnicodeForm::Utf16BE, cps);
    if (used == kInvalid) {
        result.Bits = -std::numeric_limits<double>::infinity();
        return result;
    }
    result.ByteOrderMark = cps.ByteOrderMark;
    result.NonAscii = !cps.Other.empty();
    result.Bits = 8.0 * used + Log2Probability(cps) - kCutBits;
    return result;
}

}  // namespace verdict
