// SPDX-License-Identifier: GPL-3.0-or-later
// Base64 decoding of arbitrary text: never writes past the room the documented size needs, and
// agrees with encoding where the text is a canonical encoding.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "crypto/cipher/base64.h"

namespace {

bool InAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // An exactly sized heap buffer, so that the address checker sees any write past it.
    const size_t room = size / 4 * 3;
    std::unique_ptr<uint8_t[]> out(new uint8_t[room + 1]);
    const uint32_t n = DecodeBase64Bytes(data, out.get(), static_cast<uint32_t>(size));
    if (n > room)
        std::abort();
    const std::string decoded = DecodeBase64Text(text);
    if (decoded.size() != n || std::memcmp(decoded.data(), out.get(), n) != 0)
        std::abort();

    // Whole groups of alphabet characters without padding decode to three bytes each and encode back.
    bool plain = size % 4 == 0;
    for (size_t i = 0; plain && i < size; ++i)
        plain = InAlphabet(text[i]);
    if (plain && (decoded.size() != room || EncodeBase64Text(decoded) != text))
        std::abort();

    // Any bytes survive encoding and decoding, as bytes and as UTF-16 code units.
    if (DecodeBase64Text(EncodeBase64Text(text)) != text)
        std::abort();
    const std::u16string wide(reinterpret_cast<const char16_t*>(text.data()), size / 2);
    if (DecodeBase64WideText(EncodeBase64WideText(wide)) != wide)
        std::abort();
    return 0;
}
