// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion of UTF-16 text to the 8-bit text of the system code page, the form in which a
// passphrase is hashed. The system code page is the locale's character set (the C/POSIX locale
// counts as UTF-8); the LOCKVANE_CODEPAGE setting (an iconv name such as CP1252) overrides it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Secret.h"

// The locale's character set (the C/POSIX locale counts as UTF-8), whatever LOCKVANE_CODEPAGE says:
// the encoding of text typed at a terminal.
std::string LocaleCodePage();

// The code page in force: LOCKVANE_CODEPAGE if set and not empty, else the locale's.
std::string SystemCodePage();

// Converts Text to CodePage (empty: SystemCodePage()). A character the code page cannot
// represent becomes "?". Raises Exception if the code page is unknown.
std::string WideToAnsi(std::u16string_view Text, const std::string& CodePage = {});
// The same conversion straight into secret storage, for a passphrase: no other copy is made.
TSecretBytes WideToAnsiSecret(std::u16string_view Text, const std::string& CodePage = {});

// The first character of Text that CodePage (empty: SystemCodePage()) cannot represent, the one
// WideToAnsi would turn into "?" (an unpaired surrogate is returned as itself), or nothing when
// it can represent all of them. Raises Exception if the code page is unknown.
std::optional<char32_t> FirstUnrepresentable(std::u16string_view Text, const std::string& CodePage = {});

// "U+017C 'ż'": a character as a message names it (the glyph left out for controls and
// surrogates).
std::string CharacterName(char32_t Character);

// Converts 8-bit text in CodePage (empty: SystemCodePage()) to UTF-16; undecodable bytes
// become U+FFFD.
std::u16string AnsiToWide(const std::string& Text, const std::string& CodePage = {});

// As AnsiToWide, but nothing when any byte sequence is not valid text in CodePage (instead of
// replacing it): for secrets, where two different inputs must never give the same text.
std::optional<std::u16string> AnsiToWideExact(const std::string& Text, const std::string& CodePage = {});

// UTF-8 <-> UTF-16 without reference to any locale.
std::u16string Utf8ToUtf16(const std::string& Text);
std::string Utf16ToUtf8(const std::u16string& Text);
