// SPDX-License-Identifier: GPL-3.0-or-later
// Base64 with the standard alphabet and "=" padding, as the string operations use it.
#pragma once

#include <cstdint>
#include <string>

// Writes 4 * ceil(Count / 3) characters; returns that number.
uint32_t EncodeBase64Bytes(const void* Input, void* Output, uint32_t Count);
// Reads Count / 4 whole groups (a trailing partial group is ignored); returns bytes written.
// A group whose third character is "=" yields one byte, one whose fourth only is "=" two.
// Characters outside the alphabet decode as zero bits.
uint32_t DecodeBase64Bytes(const void* Input, void* Output, uint32_t Count);

std::string EncodeBase64Text(const std::string& Input);
std::string DecodeBase64Text(const std::string& Input);
// Encodes the UTF-16 code units' bytes (low byte first) and widens the text.
std::u16string EncodeBase64WideText(const std::u16string& Input);
// Narrows the text (ASCII; any other unit becomes "?"), decodes it, and returns the bytes as
// UTF-16 units.
std::u16string DecodeBase64WideText(const std::u16string& Input);
