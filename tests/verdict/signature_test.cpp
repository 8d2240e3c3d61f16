// SPDX-License-Identifier: GPL-3.0-or-later
// Signatures rest on verified fields: breaking one field of a real file's header (a CRC, a
// checksum, a reserved bit, a structure size, the first compressed block) takes the format's
// name away.
#include <gtest/gtest.h>

#include "tests/verdict/fixture_files.h"

namespace {

struct TCorruption {
    const char* File;
    size_t Offset;
    uint8_t Value;         // written over the byte at Offset
    const char* TypeName;  // the name the intact file gets
};

void PrintTo(const TCorruption& c, std::ostream* os) {
    *os << c.File << " @" << c.Offset;
}

const TCorruption kCorruptions[] = {
    {"image.png", 29, 0x00, "PNG image"},                // IHDR CRC
    {"image.png", 11, 0x0E, "PNG image"},                // IHDR length
    {"text.xz", 8, 0x00, "xz compressed data"},          // stream flags CRC
    {"text.xz", 7, 0x02, "xz compressed data"},          // unknown check type
    {"archive.7z", 8, 0x00, "7-Zip archive"},            // start header CRC
    {"archive-ustar.tar", 153, '7', "tar archive"},      // header checksum digit
    {"text.gz", 3, 0x20, "gzip compressed data"},        // reserved flag bit
    {"text.gz", 8, 0x01, "gzip compressed data"},        // compression level flags
    {"text.gz", 10, 0x07, "gzip compressed data"},       // first deflate block of reserved type 3
    {"archive.zip", 8, 0x77, "ZIP archive"},             // compression method
    {"archive.zip", 40, 0x07, "ZIP archive"},            // first deflate block of reserved type 3
    {"/bin/ls", 4, 0x03, "ELF executable or library"},   // class
    {"image-jfif.jpg", 3, 0x00, "JPEG image"},           // first marker
    {"image.bmp", 14, 41, "BMP image"},                  // information header size
    {"image.bmp", 6, 1, "BMP image"},                    // reserved
    {"song-id3.mp3", 4, 0x01, "MP3 audio (ID3v2 tag)"},  // tag revision
    {"image.tif", 8, 0x00, "TIFF image"},                // directory entry count
    {"icon.ico", 9, 0x01, "Windows icon"},               // reserved byte of the first entry
    {"sound.flac", 7, 0x21, "FLAC audio"},               // STREAMINFO length
    {"compound.doc", 28, 0xFF, "OLE compound document (Office 97-2003, Windows Installer...)"},  // byte order
    {"document.pdf", 6, '-', "PDF document"},                                                    // version
    {"text.bz2", 4, 0x30, "bzip2 compressed data"},                                              // block magic
    {"archive.cpio", 10, 'G', "cpio archive"},                                                   // hexadecimal field
    {"database.sqlite", 15, '!', "SQLite 3 database"},
    {"messages.mo", 4, 0x01, "GNU message catalog"},  // revision
    {"video.webm", 24, 'x', "WebM video"},            // document type
    {"sound.wav", 8, 'X', "WAV audio"},               // form type
    {"video.mp4", 3, 0x21, "MPEG-4 media"},           // box size
};

class Corruption : public ::testing::TestWithParam<TCorruption> {};

TEST_P(Corruption, BreakingAVerifiedFieldTakesTheFormatAway) {
    const TCorruption& c = GetParam();
    std::vector<uint8_t> head = ReadHead(FixturePath(c.File));
    ASSERT_EQ(Judge(head).TypeName, c.TypeName);
    ASSERT_NE(head.at(c.Offset), c.Value);
    head[c.Offset] = c.Value;
    EXPECT_NE(Judge(head).TypeName, c.TypeName);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Corruption, ::testing::ValuesIn(kCorruptions));

}  // namespace
