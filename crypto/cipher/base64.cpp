// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/cipher/base64.h"

#include <cstring>

#include "platform/ByteOrder.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Entries start at zero and the constructor sets just the 64 alphabet positions, so "=" reads as
// 0, the same as "A".
struct DecodeTable {
    uint8_t v[256]{};
    constexpr DecodeTable() {
        for (int i = 0; i < 64; ++i)
            v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
    }
};
constexpr DecodeTable kDecode;

}  // namespace

uint32_t EncodeBase64Bytes(const void* Input, void* Output, uint32_t Count) {
    const uint8_t* in = static_cast<const uint8_t*>(Input);
    char* out = static_cast<char*>(Output);
    uint32_t o = 0;
    uint32_t i = 0;
    for (; i + 3 <= Count; i += 3) {
        // The bytes 4D 61 6E give v = 0x4D616E, which splits into 19, 22, 5, 46 and so "TWFu".
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    uint32_t rest = Count - i;
    // One byte fills the first character and the top two bits of the second: 0x4D gives "TQ==".
    if (rest == 1) {
        uint32_t v = uint32_t(in[i]) << 16;
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = '=';
        out[o++] = '=';
    } else if (rest == 2) {
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8);
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = '=';
    }
    return o;
}

uint32_t DecodeBase64Bytes(const void* Input, void* Output, uint32_t Count) {
    const uint8_t* in = static_cast<const uint8_t*>(Input);
    uint8_t* out = static_cast<uint8_t*>(Output);
    uint32_t o = 0;
    for (uint32_t g = 0; g < Count / 4; ++g) {
        const uint8_t* c = in + 4 * g;
        uint32_t v = (uint32_t(kDecode.v[c[0]]) << 18) | (uint32_t(kDecode.v[c[1]]) << 12) |
                     (uint32_t(kDecode.v[c[2]]) << 6) | kDecode.v[c[3]];
        out[o++] = static_cast<uint8_t>(v >> 16);
        // Padding is tested on the input, since the table cannot tell it from "A". The continue
        // ends this group only; groups after a padded one are still decoded.
        if (c[2] == '=')
            continue;
        out[o++] = static_cast<uint8_t>(v >> 8);
        if (c[3] == '=')
            continue;
        out[o++] = static_cast<uint8_t>(v);
    }
    return o;
}

std::string EncodeBase64Text(const std::string& Input) {
    std::string out(4 * ((Input.size() + 2) / 3), '\0');
    out.resize(EncodeBase64Bytes(Input.data(), out.data(), static_cast<uint32_t>(Input.size())));
    return out;
}

std::string DecodeBase64Text(const std::string& Input) {
    // Three bytes per group is the upper bound: "TQ==" reserves 3 and the resize keeps 1.
    std::string out((Input.size() / 4) * 3, '\0');
    out.resize(DecodeBase64Bytes(Input.data(), out.data(), static_cast<uint32_t>(Input.size())));
    return out;
}

std::u16string EncodeBase64WideText(const std::u16string& Input) {
    std::string bytes(Input.size() * 2, '\0');
    for (size_t i = 0; i < Input.size(); ++i)
        bo::store_le16(&bytes[2 * i], Input[i]);
    std::string text = EncodeBase64Text(bytes);
    return std::u16string(text.begin(), text.end());
}

std::u16string DecodeBase64WideText(const std::u16string& Input) {
    // Base64 text is ASCII: each code unit narrows to itself, anything else to "?" (which, like
    // any character outside the alphabet, decodes as zero bits).
    std::string text(Input.size(), '?');
    for (size_t i = 0; i < Input.size(); ++i)
        if (Input[i] < 0x80)
            text[i] = static_cast<char>(Input[i]);
    std::string bytes = DecodeBase64Text(text);
    // An odd last byte is dropped: 5 decoded bytes give 2 units.
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = bo::load_le16(&bytes[2 * i]);
    return out;
}
