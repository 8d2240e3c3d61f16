// SPDX-License-Identifier: GPL-3.0-or-later
// The Base64 routines: published encodings, group-wise decoding and wide text.
#include <gtest/gtest.h>

#include "crypto/cipher/base64.h"
#include "tests/support/vectors.h"

namespace {

TEST(Base64, PublishedEncodingsAndGroupWiseDecoding) {
    for (const VectorCase& c : LoadVectors("base64.vec", {"bytes", "text", "decoded"})) {
        if (c.Has("bytes")) {
            const auto bytes = FromHex(c.Get("bytes"));
            // The vector gives raw bytes in hex, so one entry checks both directions: encoding to
            // the text and decoding back.
            const std::string raw(bytes.begin(), bytes.end());
            EXPECT_EQ(EncodeBase64Text(raw), c.Get("text")) << c.Where();
            EXPECT_EQ(DecodeBase64Text(c.Get("text")), raw) << c.Where();
        } else {
            // Compared as hex because the decoded bytes need not be printable.
            const std::string d = DecodeBase64Text(c.Get("text"));
            EXPECT_EQ(ToHex(d.data(), d.size()), c.Get("decoded")) << c.Where();
        }
    }
    uint8_t out[8];
    const char four[] = "Zm9v";
    // The size passed is 3, so even the complete group in the buffer yields nothing.
    EXPECT_EQ(DecodeBase64Bytes(four, out, 3), 0u) << "fewer than 4 characters give nothing";
}

TEST(Base64, WideTextEncodesCodeUnitsLowByteFirst) {
    const std::u16string text = u"ab";
    // The units 0061 0062 become bytes 61 00 62 00; the fourth byte needs the padded group.
    EXPECT_EQ(EncodeBase64WideText(text), u"YQBiAA==");
    EXPECT_EQ(DecodeBase64WideText(u"YQBiAA=="), text);
    // Decodes to 61 00 62; the lone 62 is half a unit and is dropped.
    EXPECT_EQ(DecodeBase64WideText(u"YQBi"), u"a") << "an odd byte count keeps whole units only";
}

}  // namespace
