// SPDX-License-Identifier: GPL-3.0-or-later
// Real files of every kind the verdict knows are recognised with the right kind, name or
// encoding, from their whole head and from a 2 KiB head, with libmagic's description.
#include <gtest/gtest.h>

#include <cctype>

#include "tests/verdict/fixture_files.h"

namespace {

struct TRecognitionCase {
    const char* File;  // made by make_fixtures.py, or an absolute path on every Debian system
    TVerdictKind Kind;
    const char* TypeName;   // for Text: EncodingName + byte order mark
    const char* MagicSays;  // a part of libmagic's description
};

void PrintTo(const TRecognitionCase& c, std::ostream* os) {
    *os << c.File;
}

constexpr auto F = TVerdictKind::FileType;
constexpr auto T = TVerdictKind::Text;

const TRecognitionCase kCases[] = {
    {"document.pdf", F, "PDF document", "PDF document"},
    {"image.png", F, "PNG image", "PNG image"},
    {"image-jfif.jpg", F, "JPEG image", "JPEG image"},
    {"image-exif.jpg", F, "JPEG image", "Exif"},
    {"image.gif", F, "GIF image", "GIF image"},
    {"image.bmp", F, "BMP image", "bitmap"},
    {"image.tif", F, "TIFF image", "TIFF image"},
    {"image.webp", F, "WebP image", "Web/P"},
    {"icon.ico", F, "Windows icon", "icon"},
    {"sound.wav", F, "WAV audio", "WAVE audio"},
    {"video.avi", F, "AVI video", "AVI"},
    {"song-id3.mp3", F, "MP3 audio (ID3v2 tag)", "ID3"},
    {"song-frames.mp3", F, "MPEG audio", "MPEG ADTS, layer III"},
    {"sound.flac", F, "FLAC audio", "FLAC audio"},
    {"music.mid", F, "MIDI audio", "MIDI"},
    {"video.mp4", F, "MPEG-4 media", "ISO Media"},
    {"video.webm", F, "WebM video", "WebM"},
    {"archive.zip", F, "ZIP archive", "Zip archive"},
    {"archive-stored.zip", F, "ZIP archive", "Zip archive"},
    {"letter.docx", F, "Word document (Office Open XML)", "Microsoft Word 2007+"},
    {"table.xlsx", F, "Excel spreadsheet (Office Open XML)", "Zip"},
    {"letter.odt", F, "OpenDocument text", "OpenDocument Text"},
    {"book.epub", F, "EPUB book", "EPUB"},
    {"program.jar", F, "Java archive", "Zip"},
    {"text.gz", F, "gzip compressed data", "gzip compressed data"},
    {"text-named.gz", F, "gzip compressed data", "was \"notes on the library.txt\""},
    {"text.bz2", F, "bzip2 compressed data", "bzip2 compressed data"},
    {"text.xz", F, "xz compressed data", "XZ compressed data"},
    {"archive.7z", F, "7-Zip archive", "7-zip archive"},
    {"archive-ustar.tar", F, "tar archive", "tar archive"},
    {"archive-gnu.tar", F, "tar archive", "tar archive"},
    {"archive-pax.tar", F, "tar archive", "tar archive"},
    {"archive.a", F, "ar archive", "ar archive"},
    {"archive.cpio", F, "cpio archive", "cpio archive"},
    {"compound.doc", F, "OLE compound document (Office 97-2003, Windows Installer...)", "Composite Document File"},
    {"database.sqlite", F, "SQLite 3 database", "SQLite 3.x database"},
    {"messages.mo", F, "GNU message catalog", "GNU message catalog"},
    {"/bin/ls", F, "ELF executable or library", "ELF"},
    {"/usr/share/doc/coreutils/changelog.Debian.gz", F, "gzip compressed data", "gzip compressed data"},
    {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", F, "TrueType/OpenType font", "TrueType"},
    {"records.bin", TVerdictKind::Binary, "binary data", ""},
    {"english.txt", T, "ASCII text", "ASCII text"},
    {"source.c", T, "ASCII text", "C source"},
    {"page.html", T, "ASCII text", "HTML document"},
    {"script.sh", T, "ASCII text", "shell script"},
    {"multilingual-utf8.txt", T, "UTF-8 text", "UTF-8"},
    {"multilingual-utf8-bom.txt", T, "UTF-8 text (with byte order mark)", "UTF-8 (with BOM)"},
    {"chinese-utf8.txt", T, "UTF-8 text", "UTF-8"},
    {"russian-utf8.txt", T, "UTF-8 text", "UTF-8"},
    {"english-utf16le-bom.txt", T, "UTF-16LE text (with byte order mark)", "UTF-16, little-endian"},
    {"english-utf16le.txt", T, "UTF-16LE text", ""},
    {"english-utf16be-bom.txt", T, "UTF-16BE text (with byte order mark)", "UTF-16, big-endian"},
    {"english-utf16be.txt", T, "UTF-16BE text", ""},
    {"multilingual-utf16le.txt", T, "UTF-16LE text", ""},
    {"japanese-utf16le-bom.txt", T, "UTF-16LE text (with byte order mark)", "UTF-16, little-endian"},
    {"chinese-utf16be.txt", T, "UTF-16BE text", ""},
    {"french-latin1.txt", T, "8-bit text", "ISO-8859 text"},
    {"russian-cp1251.txt", T, "8-bit text", "ISO-8859 text"},
    {"greek-iso8859-7.txt", T, "8-bit text", "ISO-8859 text"},
};

class Recognition : public ::testing::TestWithParam<TRecognitionCase> {};

TEST_P(Recognition, WholeHeadIsRecognisedWithItsKindAndLibmagicDescription) {
    const TRecognitionCase& c = GetParam();
    const std::vector<uint8_t> head = ReadHead(FixturePath(c.File));
    const TVerdict v = Judge(head, true);
    EXPECT_TRUE(v.Plausible);
    EXPECT_EQ(v.Kind, c.Kind) << VerdictKindName(v.Kind);
    EXPECT_EQ(v.TypeName, c.TypeName);
    EXPECT_GE(v.Score, kPlausibleBits);
    // Without a description of its own libmagic says "data"; the verdict then names the type.
    const std::string expected = *c.MagicSays ? c.MagicSays : c.TypeName;
    EXPECT_NE(v.Description.find(expected), std::string::npos) << v.Description;
}

TEST_P(Recognition, TwoKibibyteHeadIsRecognisedTheSameWay) {
    const TRecognitionCase& c = GetParam();
    const TVerdict v = Judge(ReadHead(FixturePath(c.File), 2048));
    EXPECT_TRUE(v.Plausible);
    EXPECT_EQ(v.Kind, c.Kind);
    EXPECT_EQ(v.TypeName, c.TypeName);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Recognition, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TRecognitionCase>& info) {
                             std::string name = info.param.File;
                             name = name.substr(name.rfind('/') + 1);
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

}  // namespace
