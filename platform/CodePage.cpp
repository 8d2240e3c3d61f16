// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CodePage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include "platform/Exception.h"
#include "platform/SecureWipe.h"
#include "platform/Utf8.h"

namespace {

bool IsUtf8Name(const std::string& cp) {
    return strcasecmp(cp.c_str(), "UTF-8") == 0 || strcasecmp(cp.c_str(), "UTF8") == 0;
}

// Walks UTF-16 code units as code points; an unpaired surrogate yields 0xFFFFFFFF.
template <typename F>
void ForEachCodePoint(std::u16string_view s, F f) {
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFFFFFF;
        }
        f(c);
    }
}

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, uint32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

class Iconv {
public:
    Iconv(const std::string& to, const std::string& from) : fCd(iconv_open(to.c_str(), from.c_str())) {
        if (fCd == reinterpret_cast<iconv_t>(-1))
            throw Exception("Unknown code page '" + (to == "UTF-32LE" ? from : to) + "'");
    }
    ~Iconv() { iconv_close(fCd); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts one unit of input; false if the target cannot represent it.
    bool Convert(const char* in, size_t inLen, std::string& out) {
        return Convert(in, inLen, [&out](const char* p, size_t n) { out.append(p, n); });
    }
    // The same, handing the converted bytes to Append(const char*, size_t).
    template <typename A>
    bool Convert(const char* in, size_t inLen, A&& Append) {
        iconv(fCd, nullptr, nullptr, nullptr, nullptr);
        char buf[16];
        char* src = const_cast<char*>(in);
        char* dst = buf;
        size_t left = sizeof(buf);
        const bool ok = iconv(fCd, &src, &inLen, &dst, &left) != static_cast<size_t>(-1);
        if (ok) {
            // Flush any shift state of stateful encodings.
            iconv(fCd, nullptr, nullptr, &dst, &left);
            Append(buf, static_cast<size_t>(dst - buf));
        }
        SecureZero(buf, sizeof(buf));  // the text converted may be a passphrase
        return ok;
    }

private:
    iconv_t fCd;
};

}  // namespace

std::string SystemCodePage() {
    const char* env = std::getenv("LOCKVANE_CODEPAGE");
    if (env && *env)
        return env;
    return LocaleCodePage();
}

std::string LocaleCodePage() {
    std::string cs = "UTF-8";
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (loc != static_cast<locale_t>(nullptr)) {
        const char* name = nl_langinfo_l(CODESET, loc);
        if (name && *name)
            cs = name;
        freelocale(loc);
    }
    // The C/POSIX locale reports plain ASCII; it counts as UTF-8 here.
    if (cs == "ANSI_X3.4-1968" || cs == "ASCII" || cs == "US-ASCII")
        cs = "UTF-8";
    return cs;
}

namespace {

std::u16string DecodeUtf8(const std::string& s, bool& replaced) {
    std::u16string out;
    // One unit per byte at most, and never the short in-object form: a moved text then leaves
    // no copy behind (the text may be a passphrase).
    out.reserve(s.size() + 16);
    for (size_t i = 0; i < s.size();) {
        uint32_t c = 0;
        const size_t length = DecodeUtf8Sequence(s, i, c);
        if (length == 0) {
            out += u'\uFFFD';
            replaced = true;
            ++i;
            continue;
        }
        AppendUtf16(out, c);
        i += length;
    }
    return out;
}

std::u16string Decode(const std::string& Text, const std::string& CodePage, bool& replaced) {
    std::string cp = CodePage.empty() ? SystemCodePage() : CodePage;
    if (IsUtf8Name(cp))
        return DecodeUtf8(Text, replaced);
    Iconv conv("UTF-16LE", cp);
    std::u16string out;
    out.reserve(Text.size() + 16);  // as DecodeUtf8: one allocation, never the short form
    // Single-byte and most double-byte code pages: convert greedily, one to four bytes at a time.
    size_t i = 0;
    std::string units;
    units.reserve(16);
    while (i < Text.size()) {
        size_t used = 0;
        for (size_t len = 1; len <= 4 && i + len <= Text.size(); ++len) {
            units.clear();
            if (conv.Convert(Text.data() + i, len, units)) {
                used = len;
                break;
            }
        }
        if (used == 0) {
            out += u'\uFFFD';
            replaced = true;
            ++i;
            continue;
        }
        for (size_t k = 0; k + 1 < units.size(); k += 2)
            out += static_cast<char16_t>(static_cast<unsigned char>(units[k]) |
                                         (static_cast<unsigned char>(units[k + 1]) << 8));
        i += used;
    }
    SecureZero(units.data(), units.capacity());
    return out;
}

}  // namespace

std::u16string Utf8ToUtf16(const std::string& s) {
    bool replaced = false;
    return DecodeUtf8(s, replaced);
}

std::string Utf16ToUtf8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    ForEachCodePoint(s, [&](uint32_t c) { AppendUtf8(out, c == 0xFFFFFFFF ? 0xFFFD : c); });
    return out;
}

namespace {

// DroppedByIconv: glibc converts some characters (the Unicode tag characters, for one) to no byte
// at all. The page has no form of them, so encoding treats them as characters it cannot
// represent: "?" in the text, and named when an encryption passphrase is refused.

// Text in the code page cp, handed to Append(const char*, size_t) a character at a time.
template <typename A>
void EncodeWide(std::u16string_view Text, const std::string& cp, A&& Append) {
    if (IsUtf8Name(cp)) {
        // An unpaired surrogate has no UTF-8 form; it is replaced like any other character
        // the target cannot hold.
        ForEachCodePoint(Text, [&](uint32_t c) {
            if (c == 0xFFFFFFFF) {
                Append("?", 1);
                return;
            }
            std::string unit;  // at most four bytes: kept in the object itself, no heap copy
            AppendUtf8(unit, c);
            Append(unit.data(), unit.size());
            SecureZero(unit.data(), unit.size());
        });
        return;
    }
    Iconv conv(cp, "UTF-32LE");
    ForEachCodePoint(Text, [&](uint32_t c) {
        if (c == 0xFFFFFFFF) {
            Append("?", 1);
            return;
        }
        char unit[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                        static_cast<char>((c >> 16) & 0xFF), static_cast<char>(c >> 24)};
        size_t produced = 0;
        const bool ok = conv.Convert(unit, 4, [&](const char* p, size_t n) {
            produced += n;
            Append(p, n);
        });
        if (!ok || produced == 0)  // see DroppedByIconv
            Append("?", 1);
        SecureZero(unit, sizeof(unit));
    });
}

}  // namespace

std::string WideToAnsi(std::u16string_view Text, const std::string& CodePage) {
    const std::string cp = CodePage.empty() ? SystemCodePage() : CodePage;
    std::string out;
    // Room for the longest form up front, so no reallocation leaves a copy of the text behind.
    out.reserve(Text.size() * 4 + 16);
    EncodeWide(Text, cp, [&out](const char* p, size_t n) { out.append(p, n); });
    return out;
}

TSecretBytes WideToAnsiSecret(std::u16string_view Text, const std::string& CodePage) {
    const std::string cp = CodePage.empty() ? SystemCodePage() : CodePage;
    TSecretBytes out;
    out.resize(Text.size() * 4 + 16);  // the longest form: the pages never move while it fills
    size_t used = 0;
    EncodeWide(Text, cp, [&](const char* p, size_t n) {
        if (used + n > out.size())
            out.resize(used + n);
        std::memcpy(out.data() + used, p, n);
        used += n;
    });
    out.resize(used);
    return out;
}

std::optional<char32_t> FirstUnrepresentable(std::u16string_view Text, const std::string& CodePage) {
    const std::string cp = CodePage.empty() ? SystemCodePage() : CodePage;
    std::optional<char32_t> first;
    // Units of an unpaired surrogate, so that it can be named as it was typed.
    size_t at = 0;
    auto note = [&](uint32_t c, size_t unit) {
        if (!first)
            first = c == 0xFFFFFFFF ? static_cast<char32_t>(Text[unit]) : static_cast<char32_t>(c);
    };
    if (IsUtf8Name(cp)) {
        ForEachCodePoint(Text, [&](uint32_t c) {
            if (c == 0xFFFFFFFF)
                note(c, at);
            at += c >= 0x10000 && c != 0xFFFFFFFF ? 2 : 1;
        });
        return first;
    }
    Iconv conv(cp, "UTF-32LE");
    std::string out;
    out.reserve(64);
    ForEachCodePoint(Text, [&](uint32_t c) {
        if (c == 0xFFFFFFFF) {
            note(c, at);
        } else {
            char unit[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                            static_cast<char>((c >> 16) & 0xFF), static_cast<char>(c >> 24)};
            out.clear();
            if (!conv.Convert(unit, 4, out) || out.empty())  // see DroppedByIconv
                note(c, at);
            SecureZero(unit, sizeof(unit));
        }
        at += c >= 0x10000 && c != 0xFFFFFFFF ? 2 : 1;
    });
    SecureZero(out.data(), out.capacity());
    return first;
}

std::string CharacterName(char32_t Character) {
    char code[16];
    std::snprintf(code, sizeof(code), "U+%04X", static_cast<unsigned>(Character));
    std::string name = code;
    const bool printable = Character >= 0x20 && Character != 0x7F && !(Character >= 0x80 && Character < 0xA0) &&
                           !(Character >= 0xD800 && Character <= 0xDFFF) && Character <= 0x10FFFF;
    if (printable) {
        name += " '";
        AppendUtf8(name, Character);
        name += "'";
    }
    return name;
}

std::u16string AnsiToWide(const std::string& Text, const std::string& CodePage) {
    bool replaced = false;
    return Decode(Text, CodePage, replaced);
}

std::optional<std::u16string> AnsiToWideExact(const std::string& Text, const std::string& CodePage) {
    bool replaced = false;
    std::u16string out = Decode(Text, CodePage, replaced);
    if (!replaced)
        return out;
    SecureZero(out.data(), out.size() * sizeof(char16_t));
    return std::nullopt;
}
