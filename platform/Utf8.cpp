// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Utf8.h"

size_t DecodeUtf8Sequence(const uint8_t* Data, size_t Size, uint32_t& CodePoint, bool* Truncated) {
    if (Truncated)
        *Truncated = false;
    if (Size == 0)
        return 0;
    const uint8_t lead = Data[0];
    if (lead < 0x80) {
        CodePoint = lead;
        return 1;
    }
    // The range of the second byte rules out overlong forms (E0, F0), surrogates (ED) and values
    // past U+10FFFF (F4); every later byte is a plain continuation byte.
    size_t length;
    uint32_t c;
    uint8_t lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0;
        else if (lead == 0xED)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90;
        else if (lead == 0xF4)
            hi = 0x8F;
    } else {
        return 0;  // a continuation byte, an overlong two-byte lead (C0, C1) or past U+10FFFF
    }
    for (size_t k = 1; k < length; ++k) {
        if (k == Size) {
            if (Truncated)
                *Truncated = true;
            return 0;
        }
        const uint8_t next = Data[k];
        if (k == 1 ? (next < lo || next > hi) : (next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    CodePoint = c;
    return length;
}

size_t DecodeUtf8Sequence(const std::string& Text, size_t At, uint32_t& CodePoint) {
    return DecodeUtf8Sequence(reinterpret_cast<const uint8_t*>(Text.data()) + At, Text.size() - At, CodePoint);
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
