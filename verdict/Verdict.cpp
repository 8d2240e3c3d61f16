// SPDX-License-Identifier: GPL-3.0-or-later
#include "verdict/Verdict.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "verdict/ByteModels.h"
#include "verdict/MagicDescription.h"
#include "verdict/RepeatedBlock.h"
#include "verdict/SignatureKit.h"
#include "verdict/UnicodeModels.h"

using namespace verdict;

namespace {

constexpr double kNever = -std::numeric_limits<double>::infinity();

// Shorter heads whose statistics are also tried when the whole head is not plausible.
constexpr size_t kPrefixes[] = {512, 4096};

// The statistical evidence on some first bytes.
struct TStatistics {
    double Binary = kNever;    // structured binary: adaptive byte models and chi-square
    double EightBit = kNever;  // text in an 8-bit code page or UTF-8
    TUnicodeScore Utf8{kNever}, Utf16LE{kNever}, Utf16BE{kNever};

    double Text() const { return std::max({EightBit, Utf16LE.Bits, Utf16BE.Bits}); }
};

// UTF-16 is only tried where 8-bit text is not plausible (see ChooseEncoding).
TStatistics Measure(const uint8_t* data, size_t n, bool withText) {
    TStatistics s;
    const TByteHistogram histogram = CountBytes(data, n);
    s.Binary = std::max(BinaryBits(histogram), ChiSquareBits(histogram));
    if (!withText)
        return s;
    s.Utf8 = UnicodeTextBits(data, n, TUnicodeForm::Utf8);
    s.EightBit = std::max(Text8Bits(histogram), s.Utf8.Bits);
    if (s.EightBit < kPlausibleBits) {
        s.Utf16LE = UnicodeTextBits(data, n, TUnicodeForm::Utf16LE);
        s.Utf16BE = UnicodeTextBits(data, n, TUnicodeForm::Utf16BE);
    }
    return s;
}

const char* EncodingName(TTextEncoding e) {
    switch (e) {
        case TTextEncoding::Ascii:
            return "ASCII text";
        case TTextEncoding::Utf8:
            return "UTF-8 text";
        case TTextEncoding::Utf16LE:
            return "UTF-16LE text";
        case TTextEncoding::Utf16BE:
            return "UTF-16BE text";
        case TTextEncoding::Legacy8Bit:
            return "8-bit text";
        case TTextEncoding::None:
            break;
    }
    return "text";
}

// Which text encoding the scores point to. Text in an 8-bit encoding wins whenever it is
// plausible: UTF-16 of Western text holds zero bytes and of other scripts control bytes, both of
// which rule the 8-bit models out, whereas 8-bit text read as UTF-16 decodes to CJK-looking
// characters whose pairs an adaptive model may still score well.
void ChooseEncoding(TVerdict& v, const TStatistics& s) {
    if (s.EightBit < kPlausibleBits) {
        const bool little = s.Utf16LE.Bits >= s.Utf16BE.Bits;
        v.Encoding = little ? TTextEncoding::Utf16LE : TTextEncoding::Utf16BE;
        v.ByteOrderMark = little ? s.Utf16LE.ByteOrderMark : s.Utf16BE.ByteOrderMark;
    } else if (s.Utf8.Bits > kNever) {
        // Well-formed UTF-8 (all of it ASCII, perhaps): multi-byte sequences that decode are
        // themselves evidence of UTF-8 over a legacy code page.
        v.Encoding = s.Utf8.NonAscii ? TTextEncoding::Utf8 : TTextEncoding::Ascii;
        v.ByteOrderMark = s.Utf8.ByteOrderMark;
    } else {
        v.Encoding = TTextEncoding::Legacy8Bit;
    }
    v.TypeName = EncodingName(v.Encoding);
    if (v.ByteOrderMark)
        v.TypeName += " (with byte order mark)";
}

}  // namespace

TVerdict JudgeDecryption(const void* Head, size_t Size, bool Describe) {
    const auto* data = static_cast<const uint8_t*>(Head);
    const size_t n = std::min(Size, kVerdictHeadBytes);
    TVerdict v;
    if (n == 0) {
        v.TypeName = v.Description = "empty";
        return v;
    }
    // A zeroed or constant ciphertext: repetitive enough to pass every test below, yet noise.
    if (IsRepeatedRandomBlock(data, n)) {
        v.Kind = TVerdictKind::Noise;
        v.TypeName = v.Description = "noise (one block repeated)";
        return v;
    }

    const THead head(data, n);
    const TSignatureMatch signature = MatchSignature(head);
    // The text models are the costly part on long text: only where a signature has not decided.
    const bool needText = signature.Bits < kPlausibleBits;
    const double opening = needText ? TextOpeningBits(head) : kNever;
    TStatistics stats = Measure(data, n, needText);
    // Real data followed by random-looking data (a text header before compressed or encrypted
    // parts) shows in a prefix what the whole head dilutes.
    for (size_t prefix : kPrefixes) {
        if (prefix >= n || std::max({signature.Bits, opening, stats.Text(), stats.Binary}) >= kPlausibleBits)
            break;
        const TStatistics p = Measure(data, prefix, needText);
        const double binary = std::max(stats.Binary, p.Binary);
        if (p.Text() > stats.Text())
            stats = p;
        stats.Binary = binary;
    }
    stats.EightBit = std::max(stats.EightBit, opening);
    const double text = stats.Text();
    v.Score = std::max({signature.Bits, text, stats.Binary});

    if (signature.Bits >= kPlausibleBits) {
        v.Kind = TVerdictKind::FileType;
        v.TypeName = signature.Name;
    } else if (text >= kPlausibleBits) {
        v.Kind = TVerdictKind::Text;
        ChooseEncoding(v, stats);
    } else if (stats.Binary >= kPlausibleBits) {
        v.Kind = TVerdictKind::Binary;
        v.TypeName = "binary data";
    } else {
        const bool noise = n >= kVerdictMinBytes && v.Score < kNoiseBits;
        v.Kind = noise ? TVerdictKind::Noise : TVerdictKind::Unknown;
        v.TypeName = noise ? "noise" : n < kVerdictMinBytes ? "too short to tell" : "not enough evidence to tell";
        v.Description = v.TypeName;
        return v;
    }
    v.Plausible = true;
    if (Describe)
        v.Description = MagicDescription(data, n);
    if (v.Description.empty())
        v.Description = v.TypeName;
    return v;
}

const char* VerdictKindName(TVerdictKind Kind) {
    switch (Kind) {
        case TVerdictKind::Unknown:
            return "unknown";
        case TVerdictKind::Noise:
            return "noise";
        case TVerdictKind::FileType:
            return "file type";
        case TVerdictKind::Text:
            return "text";
        case TVerdictKind::Binary:
            return "binary";
    }
    return "unknown";
}
