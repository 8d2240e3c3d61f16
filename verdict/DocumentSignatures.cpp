// SPDX-License-Identifier: GPL-3.0-or-later
// Signatures of documents, databases and fonts.
#include <string_view>

#include "verdict/SignatureKit.h"

namespace verdict {

namespace {

using namespace std::literals;

TSignatureMatch Pdf(const THead& h) {
    if (!h.Is(0, "%PDF-"sv))
        return {};
    double bits = 40;
    // The version: 1.x or 2.x.
    if (h.Has(0, 8)) {
        const uint8_t major = h[5], minor = h[7];
        if (major < '1' || major > '2' || h[6] != '.' || minor < '0' || minor > '9')
            return {};
        bits += OneOf(2) + 8 + OneOf(10);
    }
    return {bits, "PDF document"};
}

TSignatureMatch Ole(const THead& h) {
    if (!h.Is(0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv))
        return {};
    double bits = 64;
    if (h.Has(0, 30)) {  // byte-order mark of the header
        if (!h.Is(28, "\xFE\xFF"sv))
            return {};
        bits += 16;
    }
    return {bits, "OLE compound document (Office 97-2003, Windows Installer...)"};
}

TSignatureMatch Sqlite(const THead& h) {
    return h.Is(0, "SQLite format 3\0"sv) ? TSignatureMatch{128, "SQLite 3 database"} : TSignatureMatch{};
}

TSignatureMatch Font(const THead& h) {
    if (h.Is(0, "ttcf\0\x01\0\0"sv) || h.Is(0, "ttcf\0\x02\0\0"sv))
        return {63, "TrueType font collection"};
    if (h.Is(0, "wOFF"sv) || h.Is(0, "wOF2"sv)) {
        if (!(h.Is(4, "\0\x01\0\0"sv) || h.Is(4, "OTTO"sv) || h.Is(4, "true"sv)))
            return {};
        return {31 + OneOf(3, 32), "WOFF web font"};
    }
    if (!(h.Is(0, "\0\x01\0\0"sv) || h.Is(0, "OTTO"sv) || h.Is(0, "true"sv)) || !h.Has(0, 8))
        return {};
    // The table directory: 1 to 64 tables and the binary-search range that goes with them.
    const uint16_t tables = h.Be16(4);
    if (tables == 0 || tables > 64)
        return {};
    uint16_t range = 16;
    while (range * 2 <= tables * 16)
        range = static_cast<uint16_t>(range * 2);
    if (h.Be16(6) != range)
        return {};
    return {OneOf(3, 32) + OneOf(64, 16) + 16, "TrueType/OpenType font"};
}

TSignatureMatch MessageCatalog(const THead& h) {
    // GNU gettext .mo: magic in either byte order, then file format revision 0.
    if ((h.Is(0, "\xDE\x12\x04\x95"sv) || h.Is(0, "\x95\x04\x12\xDE"sv)) && h.Is(4, "\0\0\0\0"sv))
        return {63, "GNU message catalog"};
    return {};
}

TSignatureMatch TimeZone(const THead& h) {
    // Compiled time zone data: "TZif", a version (NUL, '2', '3' or '4') and 15 reserved zeros.
    if (!h.Is(0, "TZif"sv) || !h.Is(5, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"sv))
        return {};
    const uint8_t version = h[4];
    if (version != 0 && (version < '2' || version > '4'))
        return {};
    return {32 + OneOf(4) + 120, "time zone data"};
}

}  // namespace

std::span<const TSignatureTest> DocumentSignatures() {
    static constexpr TSignatureTest kTests[] = {Pdf, Ole, Sqlite, Font, MessageCatalog, TimeZone};
    return kTests;
}

}  // namespace verdict
