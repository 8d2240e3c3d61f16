#include "verdict/Verdict.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "verdict/ByteModels.h"
#include "verdict/MagicDescription.h"
#include "verdict/SignatureKit.h"
#include "verdict/UnicodeModels.h"

using namespace verdict;

namespace {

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
void ChooseEncoding(TVerdict& v, double eightBit, const TUnicodeScore& u8, const TUnicodeScore& le,
                    const TUnicodeScore& be) {
    if (eightBit < kPlausibleBits) {
        const bool little = le.Bits >= be.Bits;
        v.Encoding = little ? TTextEncoding::Utf16LE : TTextEncoding::Utf16BE;
        v.ByteOrderMark = little ? le.ByteOrderMark : be.ByteOrderMark;
    } else if (u8.Bits > -std::numeric_limits<double>::infinity()) {
        // Well-formed UTF-8 (all of it ASCII, perhaps): multi-byte sequences that decode are
        // themselves evidence of UTF-8 over a legacy code page.
        v.Encoding = u8.NonAscii ? TTextEncoding::Utf8 : TTextEncoding::Ascii;
        v.ByteOrderMark = u8.ByteOrderMark;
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

    const THead head(data, n);
    const TSignatureMatch signature = MatchSignature(head);
    const TByteHistogram histogram = CountBytes(data, n);
    const double binary = std::max(BinaryBits(histogram), ChiSquareBits(histogram));
    // The text models, the costly part on long text, only where a signature has not decided;
    // UTF-16 only where 8-bit text is not plausible (see ChooseEncoding).
    const double never = -std::numeric_limits<double>::infinity();
    TUnicodeScore u8{never}, le{never}, be{never};
    double eightBit = never;
    if (signature.Bits < kPlausibleBits) {
        u8 = UnicodeTextBits(data, n, TUnicodeForm::Utf8);
        eightBit = std::max({Text8Bits(histogram), u8.Bits, TextOpeningBits(head)});
        if (eightBit < kPlausibleBits) {
            le = UnicodeTextBits(data, n, TUnicodeForm::Utf16LE);
            be = UnicodeTextBits(data, n, TUnicodeForm::Utf16BE);
        }
    }
    const double text = std::max({eightBit, le.Bits, be.Bits});
    v.Score = std::max({signature.Bits, text, binary});

    if (signature.Bits >= kPlausibleBits) {
        v.Kind = TVerdictKind::FileType;
        v.TypeName = signature.Name;
    } else if (text >= kPlausibleBits) {
        v.Kind = TVerdictKind::Text;
        ChooseEncoding(v, eightBit, u8, le, be);
    } else if (binary >= kPlausibleBits) {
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
