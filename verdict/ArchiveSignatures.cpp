// SPDX-License-Identifier: GPL-3.0-or-later
// Signatures of archives and compressed data. Their bodies look like noise, so the header,
// with its fields and checksums verified, is all the evidence there is.
#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "verdict/Crc32.h"
#include "verdict/DeflateCheck.h"
#include "verdict/SignatureKit.h"

namespace verdict {

namespace {

using namespace std::literals;

// The name of a zip-based format from the first entry's name and the bytes after it.
std::string ZipFlavour(const THead& h, std::string_view firstName, size_t dataOffset) {
    if (firstName == "mimetype") {
        const std::string_view type =
            h.Has(dataOffset, 1) ? h.View(dataOffset, std::min<size_t>(80, h.Size() - dataOffset)) : "";
        if (type.starts_with("application/epub+zip"))
            return "EPUB book";
        if (type.starts_with("application/vnd.oasis.opendocument.text"))
            return "OpenDocument text";
        if (type.starts_with("application/vnd.oasis.opendocument.spreadsheet"))
            return "OpenDocument spreadsheet";
        if (type.starts_with("application/vnd.oasis.opendocument.presentation"))
            return "OpenDocument presentation";
        if (type.starts_with("application/vnd.oasis.opendocument"))
            return "OpenDocument file";
    }
    const size_t end = std::min<size_t>(h.Size(), 16384);
    if (h.Find("[Content_Types].xml", 0, end) != std::string_view::npos) {
        if (h.Find("word/", 0, end) != std::string_view::npos)
            return "Word document (Office Open XML)";
        if (h.Find("xl/", 0, end) != std::string_view::npos)
            return "Excel spreadsheet (Office Open XML)";
        if (h.Find("ppt/", 0, end) != std::string_view::npos)
            return "PowerPoint presentation (Office Open XML)";
        return "Office Open XML document";
    }
    if (h.Find("AndroidManifest.xml", 0, end) != std::string_view::npos)
        return "Android package";
    if (firstName.starts_with("META-INF/"))
        return "Java archive";
    return "ZIP archive";
}

TSignatureMatch Zip(const THead& h) {
    if (h.Is(0, "PK\5\6"sv) && h.Is(4, "\0\0\0\0"sv))
        return {64, "ZIP archive (empty)"};
    size_t at = 0;
    double bits = 0;
    if (h.Is(0, "PK\7\x08PK\3\4"sv)) {  // marker of a split archive before the first entry
        at = 4;
        bits = 32;
    } else if (h.Is(0, "JM\x01\0PK\3\4"sv)) {  // a Java module: a zip behind its own magic
        at = 4;
        bits = 32;
    }
    // The local header of the first entry, checked as far as the head holds it.
    if (!h.Is(at, "PK\3\4"sv) || !h.Has(at, 10))
        return {};
    bits += 32;
    // Version needed to extract: a format version of at most 6.3 (stored as 63) and a host system code.
    if (h[at + 4] > 63 || h[at + 5] > 19)
        return {};
    bits += OneOf(64) + OneOf(20);
    // General-purpose flags: bits 7-10, 12, 14 and 15 are unused or reserved.
    if (h.Le16(at + 6) & 0xD780)
        return {};
    bits += 7;
    // Compression method: stored, deflate, deflate64, bzip2, LZMA, zstd, xz, PPMd, AES.
    static constexpr uint16_t kMethods[] = {0, 8, 9, 12, 14, 93, 95, 98, 99};
    if (std::find(std::begin(kMethods), std::end(kMethods), h.Le16(at + 8)) == std::end(kMethods))
        return {};
    bits += OneOf(std::size(kMethods), 16);
    if (!h.Has(at, 30))
        return {bits, "ZIP archive"};
    // A name of 1 to 1023 bytes without control characters and an extra field under 4 KiB.
    const uint16_t nameLength = h.Le16(at + 26), extraLength = h.Le16(at + 28);
    if (nameLength == 0 || nameLength > 1023 || extraLength > 4095)
        return {};
    bits += 6 + 4;
    const std::string_view name = h.View(at + 30, std::min<size_t>(nameLength, h.Size() - at - 30));
    for (char c : name)
        if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F)
            return {};
    // Deflated data that is not encrypted must decode as far as the head reaches.
    const size_t data = at + 30 + nameLength + extraLength;
    if (h.Le16(at + 8) == 8 && !(h[at + 6] & 1) && data < h.Size()) {
        const TDeflateCheck deflate = CheckDeflate(h.Data() + data, h.Size() - data);
        if (!deflate.Valid)
            return {};
        bits += DeflateEvidenceBits(deflate);
    }
    return {bits, at == 4 && h[0] == 'J' ? "Java module" : ZipFlavour(h, name, data)};
}

// Where the bytes after a NUL-terminated field of Latin-1 text start (the end of the head if it
// ends first), or nothing if the field holds a control character. Each character adds the bits
// of being Latin-1 text.
std::optional<size_t> SkipText(const THead& h, size_t at, double& bits) {
    for (; at < h.Size(); ++at) {
        const uint8_t c = h[at];
        if (c == 0)
            return at + 1;
        if (c < 0x20 ? c != '\n' : (c >= 0x7F && c < 0xA0))
            return std::nullopt;
        bits += OneOf(95 + 96 + 1);
    }
    return at;
}

TSignatureMatch Gzip(const THead& h) {
    if (!h.Is(0, "\x1F\x8B\x08"sv) || !h.Has(0, 10))
        return {};
    const uint8_t flags = h[3], xfl = h[8], os = h[9];
    if ((flags & 0xE0) || !(xfl == 0 || xfl == 2 || xfl == 4) || !(os <= 13 || os == 255))
        return {};
    double bits = 24 + 3 + OneOf(3) + OneOf(15);
    // Optional fields: extra data, the original name and a comment (Latin-1 text), a header CRC.
    size_t at = 10;
    if ((flags & 0x04) && h.Has(at, 2))
        at += 2 + h.Le16(at);
    for (uint8_t textFlag : {0x08, 0x10}) {
        if (flags & textFlag) {
            const std::optional<size_t> next = SkipText(h, at, bits);
            if (!next)
                return {};
            at = *next;
        }
    }
    if (flags & 0x02)
        at += 2;
    // The compressed data: a deflate stream that must decode as far as the head reaches.
    if (at < h.Size()) {
        const TDeflateCheck deflate = CheckDeflate(h.Data() + at, h.Size() - at);
        if (!deflate.Valid)
            return {};
        bits += DeflateEvidenceBits(deflate);
    }
    return {bits, "gzip compressed data"};
}

TSignatureMatch Bzip2(const THead& h) {
    if (!h.Is(0, "BZh"sv) || !h.Has(0, 10) || h[3] < '1' || h[3] > '9')
        return {};
    // The first block, or the end of an empty stream, starts with one of two 48-bit magics.
    if (!h.Is(4, "\x31\x41\x59\x26\x53\x59"sv) && !h.Is(4, "\x17\x72\x45\x38\x50\x90"sv))
        return {};
    return {24 + OneOf(9) + 47, "bzip2 compressed data"};
}

TSignatureMatch Xz(const THead& h) {
    if (!h.Is(0, "\xFD\x37zXZ\0"sv) || !h.Has(0, 12))
        return {};
    // Stream flags: a zero byte and a check type (none, CRC-32, CRC-64, SHA-256), under a CRC-32.
    const uint8_t check = h[7];
    if (h[6] != 0 || !(check == 0 || check == 1 || check == 4 || check == 10))
        return {};
    if (Crc32(h.Data() + 6, 2) != h.Le32(8))
        return {};
    return {48 + 8 + OneOf(4) + 32, "xz compressed data"};
}

TSignatureMatch SevenZip(const THead& h) {
    if (!h.Is(0, "7z\xBC\xAF\x27\x1C"sv) || !h.Has(0, 8) || h[6] != 0 || h[7] > 4)
        return {};
    double bits = 48 + 8 + OneOf(5);
    if (h.Has(0, 32)) {  // the start header's CRC-32 covers the next header's place
        if (Crc32(h.Data() + 12, 20) != h.Le32(8))
            return {};
        bits += 32;
    }
    return {bits, "7-Zip archive"};
}

// The header checksum of a tar block: octal digits (after optional blanks) ended by a NUL or
// blank, equal to the byte sum of the block with the checksum field counted as blanks.
bool TarChecksumMatches(const THead& h) {
    size_t i = 148;
    while (i < 156 && h[i] == ' ')
        ++i;
    uint32_t value = 0;
    int digits = 0;
    for (; i < 156 && h[i] >= '0' && h[i] <= '7'; ++i, ++digits)
        value = value * 8 + (h[i] - '0');
    if (digits == 0 || (i < 156 && h[i] != 0 && h[i] != ' '))
        return false;
    uint32_t sum = 0;
    for (size_t k = 0; k < 512; ++k)
        sum += (k >= 148 && k < 156) ? ' ' : h[k];
    return sum == value;
}

TSignatureMatch Tar(const THead& h) {
    if (!h.Has(0, 512) || !(h.Is(257, "ustar\00000"sv) || h.Is(257, "ustar  \0"sv)))
        return {};
    if (!TarChecksumMatches(h))
        return {};
    // The checksum is at least five octal digits for any header with a name: 15 bits.
    return {64 + 15, "tar archive"};
}

TSignatureMatch Rar(const THead& h) {
    if (h.Is(0, "Rar!\x1A\x07\x01\x00"sv))
        return {64, "RAR archive (version 5)"};
    if (h.Is(0, "Rar!\x1A\x07\x00"sv))
        return {56, "RAR archive"};
    return {};
}

TSignatureMatch Ar(const THead& h) {
    if (!h.Is(0, "!<arch>\n"sv))
        return {};
    return {64, h.Is(8, "debian-binary"sv) ? "Debian package" : "ar archive"};
}

TSignatureMatch Cabinet(const THead& h) {
    return h.Is(0, "MSCF\0\0\0\0"sv) ? TSignatureMatch{64, "Microsoft Cabinet archive"} : TSignatureMatch{};
}

TSignatureMatch Lzip(const THead& h) {
    return h.Is(0, "LZIP\x01"sv) ? TSignatureMatch{40, "lzip compressed data"} : TSignatureMatch{};
}

TSignatureMatch Lz4(const THead& h) {
    if (!h.Is(0, "\x04\x22\x4D\x18"sv) || !h.Has(0, 6))
        return {};
    // Frame descriptor: version 01 and a reserved zero bit in FLG; in BD a block size code of
    // 4 to 7 and zeros elsewhere.
    const uint8_t flg = h[4], bd = h[5];
    if ((flg & 0xC2) != 0x40 || (bd & 0x8F) != 0 || (bd >> 4) < 4)
        return {};
    return {32 + 3 + 5 + 1, "LZ4 compressed data"};
}

TSignatureMatch Cpio(const THead& h) {
    if (!(h.Is(0, "070701"sv) || h.Is(0, "070702"sv) || h.Is(0, "070707"sv)))
        return {};
    // The rest of the header is hexadecimal (new formats) or octal (old format) digits.
    const bool hex = h[5] != '7';
    const size_t digits = hex ? 13 * 8 : 70;
    if (!h.Has(6, digits))
        return {};
    for (size_t i = 6; i < 6 + digits; ++i) {
        const uint8_t c = h[i];
        const bool ok = (c >= '0' && c <= '7') ||
                        (hex && ((c >= '8' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')));
        if (!ok)
            return {};
    }
    return {40 + OneOf(3) + digits * OneOf(hex ? 22 : 8), "cpio archive"};
}

TSignatureMatch Iso9660(const THead& h) {
    // The first volume descriptor at 32 KiB: a type, "CD001" and version 1.
    if (!h.Is(32769, "CD001\x01"sv))
        return {};
    const uint8_t type = h[32768];
    if (!(type <= 3 || type == 255))
        return {};
    return {48 + OneOf(5), "ISO 9660 disc image"};
}

}  // namespace

std::span<const TSignatureTest> ArchiveSignatures() {
    static constexpr TSignatureTest kTests[] = {Zip, Gzip,    Bzip2, Xz,  SevenZip, Tar,    Rar,
                                                Ar,  Cabinet, Lzip,  Lz4, Cpio,     Iso9660};
    return kTests;
}

}  // namespace verdict
