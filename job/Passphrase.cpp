// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/Passphrase.h"

#include <utf8proc.h>
#include <string>

#include "job/JobError.h"
#include "platform/SecureWipe.h"
#include "platform/Utf8.h"

namespace {

[[noreturn]] void Refuse(const char* why) { throw EFileJob(TJobFailure::Passphrase, why); }

// Code point count of well-formed UTF-8 (the caller has checked it), for the size of the work
// buffer NFC needs.
size_t CodePoints(const uint8_t* p, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            ++count;
    return count;
}

}  // namespace

TKeyBytes NormalizedPassphraseUtf8(const void* Utf8, size_t Size) {
    if (Size == 0)
        Refuse("the passphrase is empty");
    const uint8_t* text = static_cast<const uint8_t*>(Utf8);
    // Our own reader decides what well-formed is (no overlong forms, no surrogates), as it does
    // for every other text the program reads.
    {
        std::string copy(reinterpret_cast<const char*>(text), Size);
        const bool valid = IsValidUtf8(copy);
        SecureZero(copy.data(), copy.size());
        if (!valid)
            Refuse("the passphrase is not valid UTF-8 text");
    }
    const utf8proc_option_t options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
    // Decomposition may grow the text; ask for the size first, in a buffer of our own so that
    // every copy of the passphrase is wiped.
    size_t capacity = CodePoints(text, Size) * 4 + 16;
    for (;;) {
        TKeyBytes work(capacity * sizeof(utf8proc_int32_t));
        auto* buffer = reinterpret_cast<utf8proc_int32_t*>(work.Data());
        const utf8proc_ssize_t needed = utf8proc_decompose(text, static_cast<utf8proc_ssize_t>(Size), buffer,
                                                           static_cast<utf8proc_ssize_t>(capacity), options);
        if (needed < 0)
            Refuse("the passphrase is not valid UTF-8 text");
        if (static_cast<size_t>(needed) > capacity) {
            capacity = static_cast<size_t>(needed) + 16;
            continue;
        }
        const utf8proc_ssize_t composed = utf8proc_normalize_utf32(buffer, needed, options);
        if (composed < 0)
            Refuse("the passphrase is not valid UTF-8 text");
        const utf8proc_ssize_t bytes = utf8proc_reencode(buffer, composed, options);
        if (bytes <= 0)
            Refuse("the passphrase is not valid UTF-8 text");
        return TKeyBytes(work.Data(), static_cast<size_t>(bytes));
    }
}

TKeyBytes NormalizedPassphrase(std::u16string_view Passphrase) {
    if (Passphrase.empty())
        Refuse("the passphrase is empty");
    TKeyBytes utf8(Passphrase.size() * 3);
    size_t n = 0;
    uint8_t* out = utf8.Data();
    for (size_t i = 0; i < Passphrase.size(); ++i) {
        uint32_t c = Passphrase[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Passphrase.size() && Passphrase[i + 1] >= 0xDC00 &&
            Passphrase[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (Passphrase[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            Refuse("the passphrase is not valid text (a lone surrogate)");
        }
        if (c < 0x80) {
            out[n++] = static_cast<uint8_t>(c);
        } else if (c < 0x800) {
            out[n++] = static_cast<uint8_t>(0xC0 | (c >> 6));
            out[n++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out[n++] = static_cast<uint8_t>(0xE0 | (c >> 12));
            out[n++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            out[n++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        } else {
            out[n++] = static_cast<uint8_t>(0xF0 | (c >> 18));
            out[n++] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
            out[n++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            out[n++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        }
    }
    return NormalizedPassphraseUtf8(utf8.Data(), n);
}
