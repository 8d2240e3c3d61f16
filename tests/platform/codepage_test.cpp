// SPDX-License-Identifier: GPL-3.0-or-later
// Passphrase text to code-page bytes: ASCII is the same everywhere, other characters follow the
// chosen code page, and what it cannot represent becomes "?".
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/CodePage.h"
#include "platform/Exception.h"

namespace {

struct Case {
    const char* codepage;
    std::u16string text;
    std::string bytes;
};

TEST(CodePage, ConvertsToTheChosenCodePage) {
    const Case cases[] = {
        {"UTF-8", u"abc 123", "abc 123"},
        {"CP1252", u"abc 123", "abc 123"},
        {"CP1252", u"caf\u00e9", "caf\xe9"},
        {"CP1252", u"\u20ac", "\x80"},                  // the euro sign has a CP1252 byte
        {"ISO-8859-1", u"\u20ac", "?"},                 // ... and none in Latin-1
        {"CP1252", u"\u4e2d\u6587", "??"},              // no Chinese in CP1252
        {"CP1252", u"a\U0001F600b", "a?b"},             // a surrogate pair is one character
        {"CP1252", u"a\U000E0041b", "a?b"},             // a tag character, which iconv drops unmarked
        {"UTF-8", u"caf\u00e9", "caf\xc3\xa9"},
        {"UTF-8", std::u16string(1, char16_t(0xD800)), "?"},  // unpaired surrogate
        {"CP1251", u"\u0416", "\xc6"},
        {"UTF-8", u"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideToAnsi(c.text, c.codepage), c.bytes) << c.codepage;
}

TEST(CodePage, EnvironmentSettingOverridesTheLocale) {
    setenv("LOCKVANE_CODEPAGE", "CP1252", 1);
    EXPECT_EQ(SystemCodePage(), "CP1252");
    EXPECT_EQ(WideToAnsi(u"\u00e9"), "\xe9");
    unsetenv("LOCKVANE_CODEPAGE");
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(SystemCodePage(), "UTF-8") << "the C locale counts as UTF-8";
    EXPECT_EQ(WideToAnsi(u"\u00e9"), "\xc3\xa9");
    unsetenv("LC_ALL");
}

TEST(CodePage, UnknownCodePageIsAnError) { EXPECT_THROW(WideToAnsi(u"x", "NO-SUCH-CODEPAGE"), Exception); }

TEST(CodePage, Utf8AndBackRoundTrips) {
    const std::u16string text = u"Gr\u00fc\u00dfe \u4e2d \U0001F600";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    EXPECT_EQ(AnsiToWide("caf\xe9", "CP1252"), u"caf\u00e9");
    EXPECT_EQ(Utf8ToUtf16("a\xff" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xe4\xb8"), u"\uFFFD\uFFFD");  // truncated sequence
}

}  // namespace

namespace {

// The character an encryption is refused for is exactly the first one WideToAnsi turns into "?".
TEST(CodePage, NamesTheFirstCharacterTheCodePageCannotHold) {
    const struct {
        const char* codepage;
        std::u16string text;
        std::optional<char32_t> first;
        const char* name;
    } cases[] = {
        {"CP1252", u"\u017C\u00F3\u0142w", U'\u017C', "U+017C '\xC5\xBC'"},  // "żółw": ż first, ł next
        {"CP1252", u"caf\u00E9 \u20AC", std::nullopt, ""},                  // é and € are in CP1252
        {"ISO-8859-1", u"caf\u00E9 \u20AC", U'\u20AC', "U+20AC '\xE2\x82\xAC'"},
        {"CP1252", u"a\U0001F600", U'\U0001F600', "U+1F600 '\xF0\x9F\x98\x80'"},  // one character, not two units
        {"UTF-8", u"\U0001F600 \u017C", std::nullopt, ""},
        {"UTF-8", std::u16string(u"ab") + char16_t(0xDC00), char32_t(0xDC00), "U+DC00"},  // unpaired surrogate
        {"CP1252", u"tab\there", std::nullopt, ""},
        {"CP1252", u"x\U000E0041", U'\U000E0041', "U+E0041 '\xF3\xA0\x81\x81'"},  // a tag character, no byte in CP1252
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codepage);
        const std::optional<char32_t> first = FirstUnrepresentable(c.text, c.codepage);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(WideToAnsi(c.text, c.codepage).find('?') != std::string::npos, first.has_value());
        if (first) {
            EXPECT_EQ(CharacterName(*first), c.name);
        }
    }
    EXPECT_EQ(CharacterName(U'\t'), "U+0009");
    EXPECT_THROW(FirstUnrepresentable(u"x", "NO-SUCH-CODEPAGE"), Exception);
}

}  // namespace
