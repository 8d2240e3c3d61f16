// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding of UTF-8 as the standard defines it: no overlong forms, no surrogates, nothing past
// U+10FFFF. Both the passphrase conversion and the file-manager actions read text through it, so
// they agree on which bytes are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Decodes the sequence that starts at Text[At]: its length (1 to 4), with its code point in
// CodePoint, or 0 when no well-formed sequence starts there (CodePoint is then unspecified).
size_t DecodeUtf8Sequence(const std::string& Text, size_t At, uint32_t& CodePoint);

// The same over the Size bytes at Data. When it returns 0 because the bytes end inside a
// sequence that is well formed so far, Truncated (if given) is set; otherwise it is cleared.
size_t DecodeUtf8Sequence(const uint8_t* Data, size_t Size, uint32_t& CodePoint, bool* Truncated = nullptr);

// Length of the well-formed sequence that starts at Text[At], or 0 if none does.
size_t Utf8SequenceLength(const std::string& Text, size_t At);

// Whether the whole text is well-formed UTF-8.
bool IsValidUtf8(const std::string& Text);
