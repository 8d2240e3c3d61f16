// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Hex.h"

namespace {

int Digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Outside the digit range 0 to 15, so the caller can tell it by its sign.
    return -1;
}

}  // namespace

std::optional<std::vector<uint8_t>> ParseHex(std::string_view Text) {
    if (Text.size() % 2 != 0)
        return std::nullopt;
    // Empty text has even length and gives an empty vector, not nullopt.
    std::vector<uint8_t> out(Text.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const int hi = Digit(Text[2 * i]), lo = Digit(Text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // For "4f", hi is 4 and lo is 15, giving 4 * 16 + 15 = 79.
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return out;
}

std::string HexText(const void* Data, size_t Size, bool UpperCase) {
    const char* digits = UpperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    const auto* p = static_cast<const uint8_t*>(Data);
    std::string out;
    out.reserve(Size * 2);
    for (size_t i = 0; i < Size; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}
