// SPDX-License-Identifier: GPL-3.0-or-later
// Signatures of images, audio and video. Compressed pictures and sound look like noise after
// their headers, so the header structure is checked as far as the head holds it.
#include <algorithm>
#include <iterator>
#include <string_view>

#include "verdict/Crc32.h"
#include "verdict/SignatureKit.h"

namespace verdict {

namespace {

using namespace std::literals;

TSignatureMatch Png(const THead& h) {
    if (!h.Is(0, "\x89PNG\r\n\x1A\n"sv))
        return {};
    double bits = 64;
    // The first chunk is a 13-byte IHDR under its CRC-32.
    if (h.Has(0, 33)) {
        if (!h.Is(8, "\0\0\0\x0DIHDR"sv) || Crc32(h.Data() + 12, 17) != h.Be32(29))
            return {};
        bits += 64 + 32;
    }
    return {bits, "PNG image"};
}

// The markers a JPEG file holds before its scan data (frame types, tables, restart interval,
// application segments, comments) and the start of scan itself.
bool IsJpegMarker(uint8_t m) {
    return (m >= 0xC0 && m <= 0xCF && m != 0xC8) || (m >= 0xDA && m <= 0xDE) || (m >= 0xE0 && m <= 0xEF) || m == 0xFE;
}

TSignatureMatch Jpeg(const THead& h) {
    if (!h.Is(0, "\xFF\xD8\xFF"sv))
        return {};
    // Walk the segments: each is FF, a known marker and a length leading to the next one.
    const double markerBits = OneOf(15 + 5 + 16 + 1);
    double bits = 24;
    size_t at = 2;
    bool first = true;
    while (h.Has(at, 4)) {
        if (h[at] != 0xFF)
            return bits > 24 ? TSignatureMatch{bits, "JPEG image"} : TSignatureMatch{};
        while (h.Has(at + 1, 4) && h[at + 1] == 0xFF)  // fill bytes
            ++at;
        const uint8_t marker = h[at + 1];
        if (!IsJpegMarker(marker))
            return bits > 24 ? TSignatureMatch{bits, "JPEG image"} : TSignatureMatch{};
        bits += (first ? 0 : 8) + markerBits;
        first = false;
        if (marker == 0xDA)
            break;
        if (marker == 0xE0 && h.Is(at + 4, "JFIF\0"sv))
            bits += 40;
        else if (marker == 0xE1 && h.Is(at + 4, "Exif\0\0"sv))
            bits += 48;
        const uint16_t length = h.Be16(at + 2);
        if (length < 2)
            return {};
        at += 2 + length;
    }
    return {bits, "JPEG image"};
}

TSignatureMatch Gif(const THead& h) {
    if (!(h.Is(0, "GIF87a"sv) || h.Is(0, "GIF89a"sv)))
        return {};
    return {47, "GIF image"};
}

TSignatureMatch Bmp(const THead& h) {
    if (!h.Is(0, "BM"sv) || !h.Has(0, 18) || h.Le32(6) != 0)
        return {};
    static constexpr uint32_t kInfoSizes[] = {12, 40, 52, 56, 64, 108, 124};
    if (std::find(std::begin(kInfoSizes), std::end(kInfoSizes), h.Le32(14)) == std::end(kInfoSizes))
        return {};
    return {16 + 32 + OneOf(std::size(kInfoSizes), 32), "BMP image"};
}

TSignatureMatch Tiff(const THead& h) {
    const bool little = h.Is(0, "II*\0"sv), big = h.Is(0, "MM\0*"sv);
    if (h.Is(0, "II+\0\x08\0\0\0"sv) || h.Is(0, "MM\0+\0\x08\0\0"sv))
        return {63, "TIFF image (BigTIFF)"};
    if (!little && !big)
        return {};
    // The first directory must lie in the head: 1 to 64 entries, the first of a known type.
    if (!h.Has(0, 8))
        return {};
    const uint32_t ifd = little ? h.Le32(4) : h.Be32(4);
    if (ifd < 8 || !h.Has(ifd, 2 + 12))
        return {};
    const uint16_t entries = little ? h.Le16(ifd) : h.Be16(ifd);
    const uint16_t type = little ? h.Le16(ifd + 4) : h.Be16(ifd + 4);
    if (entries == 0 || entries > 64 || type == 0 || type > 13)
        return {};
    return {31 + OneOf(64, 16) + OneOf(13, 16), "TIFF image"};
}

TSignatureMatch Riff(const THead& h) {
    if (h.Is(0, "RF64\xFF\xFF\xFF\xFFWAVE"sv))
        return {96, "WAV audio (RF64)"};
    if (!h.Is(0, "RIFF"sv) || !h.Has(0, 12))
        return {};
    static constexpr std::pair<std::string_view, const char*> kForms[] = {
        {"WAVE", "WAV audio"},  {"AVI ", "AVI video"},       {"WEBP", "WebP image"},
        {"RMID", "MIDI audio"}, {"ACON", "animated cursor"}, {"CDXA", "CD-XA video"}};
    for (const auto& [form, name] : kForms)
        if (h.Is(8, form))
            return {32 + OneOf(std::size(kForms), 32), name};
    if (IsFourCC(h, 8) && IsFourCC(h, 12))
        return {32 + 2 * FourCCBits(), "RIFF data"};
    return {};
}

TSignatureMatch Iff(const THead& h) {
    const size_t at = h.Is(0, "AT&T"sv) ? 4 : 0;  // DjVu puts its own tag first
    if (!h.Is(at, "FORM"sv) || !IsFourCC(h, at + 8))
        return {};
    static constexpr std::pair<std::string_view, const char*> kForms[] = {
        {"AIFF", "AIFF audio"}, {"AIFC", "AIFF-C audio"},  {"8SVX", "IFF audio"},
        {"ILBM", "IFF image"},  {"DJVU", "DjVu document"}, {"DJVM", "DjVu document"}};
    for (const auto& [form, name] : kForms)
        if (h.Is(at + 8, form))
            return {32 + 8.0 * at + OneOf(std::size(kForms), 32), name};
    if (IsFourCC(h, at + 12))
        return {32 + 8.0 * at + 2 * FourCCBits(), "IFF data"};
    return {};
}

TSignatureMatch Ogg(const THead& h) {
    if (!h.Is(0, "OggS\0"sv) || !h.Has(0, 6) || h[5] > 7)
        return {};
    return {40 + OneOf(8), "Ogg media"};
}

TSignatureMatch Flac(const THead& h) {
    // The first metadata block is STREAMINFO, 34 bytes long.
    if (!h.Is(0, "fLaC"sv) || !h.Is(5, "\0\0\x22"sv) || (h[4] & 0x7F) != 0)
        return {};
    return {32 + 7 + 24, "FLAC audio"};
}

TSignatureMatch Matroska(const THead& h) {
    if (!h.Is(0, "\x1A\x45\xDF\xA3"sv))
        return {};
    // The EBML header names the document type within its first bytes; the position is free
    // (6 bits for 64 places).
    if (h.Find("\x42\x82\x84webm"sv, 4, 64) != std::string_view::npos)
        return {32 + 56 - 6, "WebM video"};
    if (h.Find("\x42\x82\x88matroska"sv, 4, 64) != std::string_view::npos)
        return {32 + 88 - 6, "Matroska video"};
    return {};
}

TSignatureMatch IsoMedia(const THead& h) {
    // A first "ftyp" box of 8 to 252 bytes, a multiple of 4, naming a major brand.
    if (!h.Is(4, "ftyp"sv) || !h.Is(0, "\0\0\0"sv) || h[3] < 8 || h[3] % 4 || !IsFourCC(h, 8))
        return {};
    const double bits = 32 + 24 + 2 + FourCCBits();
    const std::string_view brand = h.View(8, 4);
    if (brand == "qt  ")
        return {bits, "QuickTime video"};
    if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1")
        return {bits, "HEIF image"};
    if (brand == "avif")
        return {bits, "AVIF image"};
    if (brand.starts_with("3g"))
        return {bits, "3GPP video"};
    if (brand == "M4A " || brand == "M4B ")
        return {bits, "MPEG-4 audio"};
    return {bits, "MPEG-4 media"};
}

TSignatureMatch Id3(const THead& h) {
    // ID3v2: version 2 to 4, revision 0, unused flag bits clear, a 28-bit size in 7-bit bytes.
    if (!h.Is(0, "ID3"sv) || !h.Has(0, 10))
        return {};
    if (h[3] < 2 || h[3] > 4 || h[4] != 0 || (h[5] & 0x0F))
        return {};
    if ((h[6] | h[7] | h[8] | h[9]) & 0x80)
        return {};
    return {24 + OneOf(3) + 8 + 4 + 4, "MP3 audio (ID3v2 tag)"};
}

// The length of the MPEG audio frame whose header is at `at`, or 0 if it is not a header.
size_t MpegFrameLength(const THead& h, size_t at) {
    if (!h.Has(at, 4) || h[at] != 0xFF || (h[at + 1] & 0xE0) != 0xE0)
        return 0;
    const int version = (h[at + 1] >> 3) & 3, layer = (h[at + 1] >> 1) & 3;
    const int rateIndex = h[at + 2] >> 4, sampleIndex = (h[at + 2] >> 2) & 3, padding = (h[at + 2] >> 1) & 1;
    if (version == 1 || layer == 0 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3 || (h[at + 3] & 3) == 2)
        return 0;
    static constexpr int kRates[5][16] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};         // MPEG-2 layers II, III
    static constexpr int kSampleRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int layerNumber = 4 - layer;
    const int table = mpeg1 ? layerNumber - 1 : (layerNumber == 1 ? 3 : 4);
    const int bitrate = kRates[table][rateIndex] * 1000;
    const int sampleRate = kSampleRates[sampleIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    if (layerNumber == 1)
        return static_cast<size_t>((12 * bitrate / sampleRate + padding) * 4);
    const int factor = (layerNumber == 3 && !mpeg1) ? 72 : 144;
    return static_cast<size_t>(factor * bitrate / sampleRate + padding);
}

TSignatureMatch MpegAudio(const THead& h) {
    // Three frames in a row, each header where the previous frame's length says, with the
    // same version, layer, sample rate and emphasis.
    size_t at = 0;
    double bits = 0;
    for (int frame = 0; frame < 3; ++frame) {
        const size_t length = MpegFrameLength(h, at);
        if (length == 0)
            return {};
        if (frame == 0) {
            bits += 11 + 3 * OneOf(3, 2) + OneOf(14, 4) + OneOf(3, 2);
        } else {
            if ((h[at + 1] & 0x1E) != (h[1] & 0x1E) || ((h[at + 2] ^ h[2]) & 0x0C) || ((h[at + 3] ^ h[3]) & 3))
                return {};
            bits += 11 + 8 + OneOf(14, 4);
        }
        at += length;
    }
    return {bits, "MPEG audio"};
}

TSignatureMatch Midi(const THead& h) {
    return h.Is(0, "MThd\0\0\0\x06"sv) ? TSignatureMatch{64, "MIDI audio"} : TSignatureMatch{};
}

TSignatureMatch Psd(const THead& h) {
    if (h.Is(0, "8BPS\0\x01\0\0\0\0\0\0"sv) || h.Is(0, "8BPS\0\x02\0\0\0\0\0\0"sv))
        return {95, "Photoshop image"};
    return {};
}

TSignatureMatch Icon(const THead& h) {
    const bool icon = h.Is(0, "\0\0\x01\0"sv), cursor = h.Is(0, "\0\0\x02\0"sv);
    if ((!icon && !cursor) || !h.Has(0, 22))
        return {};
    // 1 to 255 images; the first entry's reserved byte is 0 and its image starts after the
    // directory, within the first MiB.
    const uint16_t count = h.Le16(4);
    const uint32_t offset = h.Le32(18);
    if (count == 0 || count > 255 || h[9] != 0 || offset < 6 + 16u * count || offset >= (1u << 20))
        return {};
    return {31 + 8 + 8 + 12, icon ? "Windows icon" : "Windows cursor"};
}

}  // namespace

std::span<const TSignatureTest> MediaSignatures() {
    static constexpr TSignatureTest kTests[] = {Png,  Jpeg,     Gif,      Bmp, Tiff,      Riff, Iff, Ogg,
                                                Flac, Matroska, IsoMedia, Id3, MpegAudio, Midi, Psd, Icon};
    return kTests;
}

}  // namespace verdict
