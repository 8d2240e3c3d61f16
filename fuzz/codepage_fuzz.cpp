// SPDX-License-Identifier: GPL-3.0-or-later
// Code-page conversion of arbitrary text in both directions, with a multi-byte and three
// single-byte code pages. Checks the promises secrets rely on: the exact decoding gives either
// the lossy decoding or nothing, and nothing only when the lossy one replaced something.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/CodePage.h"

namespace {

const char* const kCodePages[] = {"UTF-8", "CP1252", "CP932", "ISO-8859-15"};

size_t CodePoints(const std::u16string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i, ++n)
        if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            ++i;
    return n;
}

bool HasUnpairedSurrogate(const std::u16string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            ++i;
        else if (s[i] >= 0xD800 && s[i] <= 0xDFFF)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string cp = in.PickValueInArray(kCodePages);
    const bool utf8 = cp == "UTF-8";
    const bool singleByte = cp == "CP1252" || cp == "ISO-8859-15";
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    // 8-bit text to UTF-16.
    const std::u16string lossy = AnsiToWide(bytes, cp);
    const std::optional<std::u16string> exact = AnsiToWideExact(bytes, cp);
    if (exact && *exact != lossy)
        std::abort();
    if (!exact && lossy.find(u'\uFFFD') == std::u16string::npos)
        std::abort();  // refused although nothing was replaced
    if (utf8 && Utf8ToUtf16(bytes) != lossy)
        std::abort();
    // Text that decodes exactly encodes back to the same bytes (the double-byte page has several
    // byte forms for some characters, so only its decoding is checked).
    if (exact && !cp.starts_with("CP9") && WideToAnsi(*exact, cp) != bytes)
        std::abort();
    if (exact && utf8 && Utf16ToUtf8(*exact) != bytes)
        std::abort();

    // The same bytes read as UTF-16 code units, to 8-bit text.
    const std::u16string wide(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    const std::string narrow = WideToAnsi(wide, cp);
    if (singleByte && narrow.size() != CodePoints(wide))
        std::abort();  // one byte per character, "?" for those the page lacks
    if (utf8 && !HasUnpairedSurrogate(wide)) {
        const auto again = AnsiToWideExact(narrow, cp);
        if (!again || *again != wide)
            std::abort();
    }
    // Whatever the page could not hold became "?", which decodes as itself.
    const auto decoded = AnsiToWideExact(narrow, cp);
    if (!decoded || CodePoints(*decoded) > CodePoints(wide))
        std::abort();
    return 0;
}
