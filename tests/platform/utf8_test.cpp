// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 decoding: a sequence is accepted exactly when it is the shortest encoding of a Unicode
// scalar value, checked against an encoder written here from the definition.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/Utf8.h"

namespace {

// The one UTF-8 form of a scalar value.
std::string Encode(uint32_t c) {
    if (c < 0x80)
        return std::string(1, static_cast<char>(c));
    if (c < 0x800)
        return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    if (c < 0x10000)
        return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
    return {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
}

bool IsScalar(uint32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

TEST(Utf8, EveryScalarValueDecodesFromItsEncoding) {
    for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
        if (!IsScalar(c))
            continue;
        // Whatever follows the sequence (text, or a stray continuation byte) is not taken in.
        for (const char* after : {"x", "\x80"}) {
            const std::string bytes = Encode(c) + after;
            uint32_t decoded = 0xFFFFFFFF;
            ASSERT_EQ(DecodeUtf8Sequence(bytes, 0, decoded), bytes.size() - 1) << std::hex << c;
            ASSERT_EQ(decoded, c);
        }
        // Every proper prefix is a sequence cut off by the end of the bytes, not a malformed one.
        const std::string bytes = Encode(c);
        for (size_t cut = 1; cut < bytes.size(); ++cut) {
            uint32_t decoded;
            bool truncated = false;
            ASSERT_EQ(DecodeUtf8Sequence(reinterpret_cast<const uint8_t*>(bytes.data()), cut, decoded, &truncated), 0u);
            ASSERT_TRUE(truncated) << std::hex << c << " cut at " << cut;
        }
    }
}

// Every string of one to three bytes: what is accepted is the shortest encoding of a scalar value
// (no overlong form, no surrogate), and a lone or truncated sequence is refused.
TEST(Utf8, ShortStringsAreAcceptedOnlyAsShortestEncodings) {
    for (uint32_t n = 0; n < (1u << 24); ++n) {
        const std::string s = {static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
        for (size_t length = 1; length <= 3; ++length) {
            const std::string text = s.substr(0, length);
            uint32_t c = 0;
            const size_t got = DecodeUtf8Sequence(text, 0, c);
            if (got != 0) {
                ASSERT_TRUE(IsScalar(c)) << std::hex << n;
                ASSERT_EQ(Encode(c), text.substr(0, got)) << std::hex << n << " " << length;
            }
            ASSERT_EQ(Utf8SequenceLength(text, 0), got);
            // The form over bytes agrees, and calls nothing cut off that it accepts or that no
            // lead byte starts.
            uint32_t c2 = 0;
            bool truncated = true;
            ASSERT_EQ(DecodeUtf8Sequence(reinterpret_cast<const uint8_t*>(text.data()), length, c2, &truncated), got);
            if (got != 0) {
                ASSERT_EQ(c2, c);
            }
            if (truncated) {
                ASSERT_TRUE(got == 0 && static_cast<uint8_t>(text[0]) >= 0xC2) << std::hex << n << " " << length;
            }
        }
    }
}

TEST(Utf8, WholeTexts) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ASCII\t\n", true},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf", true},
        {"caf\xe9", false},               // a Latin-1 byte
        {"\xc3", false},                  // truncated at the end
        {"\xe2\x82", false},              // truncated at the end
        {"\xf0\x9f\x98", false},          // truncated at the end
        {"\xc0\xaf", false},              // overlong '/'
        {"\xe0\x80\xaf", false},          // overlong '/'
        {"\xf0\x8f\xbf\xbf", false},      // overlong U+FFFF
        {"\xed\xa0\x80", false},          // a surrogate
        {"\xf4\x90\x80\x80", false},      // past U+10FFFF
        {"\xf5\x80\x80\x80", false},      // a lead byte no scalar value has
        {"\xf8\x88\x80\x80\x80", false},  // the old five-byte form
        {"\x80", false},                  // a lone continuation byte
        {"\xf0\x9f\x98\x80\x80", false},  // one continuation byte too many
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

}  // namespace
