/*
 * One decoder does all the checking; the length and validity functions call it, so they cannot
 * disagree with it. A caller walks a text by adding each returned length and stops at 0.
 */
#include "platform/Utf8.h"

size_t DecodeUtf8Sequence(const std::string& Text, size_t At, uint32_t& CodePoint) {
    // At must be below Text.size(): at the end, the string's terminator would decode as a one-byte
    // character.
    const auto lead = static_cast<unsigned char>(Text[At]);
    if (lead < 0x80) {
        CodePoint = lead;
        return 1;
    }
    size_t extra;
    uint32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        c = lead & 0x07;
    } else {
        return 0;  // a continuation byte, an overlong two-byte lead (C0, C1) or past U+10FFFF
    }
    for (size_t k = 1; k <= extra; ++k) {
        if (At + k >= Text.size())
            return 0;
        const auto next = static_cast<unsigned char>(Text[At + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
        c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)))
        return 0;
    CodePoint = c;
    return extra + 1;
}

size_t Utf8SequenceLength(const std::string& Text, size_t At) {
    uint32_t ignored;
    return DecodeUtf8Sequence(Text, At, ignored);
}

bool IsValidUtf8(const std::string& Text) {
    // An empty text never enters the loop and counts as valid.
    for (size_t i = 0; i < Text.size();) {
        const size_t length = Utf8SequenceLength(Text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}
