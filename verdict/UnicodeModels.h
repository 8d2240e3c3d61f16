// SPDX-License-Identifier: GPL-3.0-or-later
// Text in the Unicode encodings: the bytes are decoded to code points (any malformed sequence
// or character text never holds rules the encoding out) and scored with a Polya model over
// code points that starts from the Unicode text prior and adapts to the characters seen, which
// is what recognises scripts with thousands of characters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace verdict {

enum class TUnicodeForm { Utf8, Utf16LE, Utf16BE };

struct TUnicodeScore {
    // Bits of evidence against noise: uniform bytes reach b with probability at most 2^-b.
    // -infinity when the bytes are not text in this form.
    double Bits = 0;
    bool ByteOrderMark = false;  // the text starts with U+FEFF
    bool NonAscii = false;       // some code point is above U+007F
};

// A character cut off by the end of the head is left out. Because the head may be cut at four
// places (0 to 3 bytes before its end), two bits are taken off for that choice.
TUnicodeScore UnicodeTextBits(const uint8_t* Data, size_t Size, TUnicodeForm Form);

}  // namespace verdict
