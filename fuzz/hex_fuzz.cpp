// SPDX-License-Identifier: GPL-3.0-or-later
// Hex key parsing of arbitrary text: accepts exactly an even number of hex digits and agrees with
// the hex writer both ways.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/Hex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool wellFormed = size % 2 == 0;
    std::string lower;
    for (const char c : text) {
        wellFormed &= std::isxdigit(static_cast<unsigned char>(c)) != 0;
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const auto parsed = ParseHex(text);
    if (parsed.has_value() != wellFormed)
        std::abort();
    if (parsed && (parsed->size() != size / 2 || HexText(parsed->data(), parsed->size()) != lower))
        std::abort();

    // The input as bytes: written as hex and parsed back unchanged.
    const auto back = ParseHex(HexText(data, size));
    if (!back || back->size() != size || (size && std::memcmp(back->data(), data, size) != 0))
        std::abort();
    return 0;
}
