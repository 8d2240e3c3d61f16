// SPDX-License-Identifier: GPL-3.0-or-later
// Hexadecimal text to bytes and back, without reference to any locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The bytes an even number of hex digits (either case) stand for; nothing for anything else.
std::optional<std::vector<uint8_t>> ParseHex(std::string_view Text);

// The bytes as hex digits, lower-case unless asked otherwise.
std::string HexText(const void* Data, size_t Size, bool UpperCase = false);
