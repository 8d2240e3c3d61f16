// The window's file-name helpers: the output-name check, digit grouping, trimming and the name
// proposed for a dropped file.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/UnitUtilitaires.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(UnitUtilitaires, GroupThousands) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"0", "0"},
        {"12", "12"},
        {"123", "123"},
        {"1234", "1,234"},
        {"12345", "12,345"},
        {"123456", "123,456"},
        {"1234567", "1,234,567"},
        {"1048576", "1,048,576"},
        {"1234567890", "1,234,567,890"},
        {"18446744073709551615", "18,446,744,073,709,551,615"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(GroupThousands(in), out) << in;
}

TEST(UnitUtilitaires, OutputNameIsValid) {
    TempDir dir;
    WriteFile(dir.File("file"), {1});
    std::filesystem::create_directory(dir.File("sub"));
    const std::pair<std::string, bool> cases[] = {
        {dir.File("name"), true},
        {dir.File("sub/name.bin"), true},
        {dir.File("sub/"), true},  // the folder exists; an empty name passes here and fails in the job
        {"/", true},
        {dir.File("sub/../name"), true},
        {"name", false},  // no folder part
        {"", false},
        {dir.File("missing/name"), false},
        {dir.File("file/name"), false},  // a file is no folder
        {dir.File("na\x01me"), false},
        {dir.File("tab\tname"), false},
        {dir.File("end\x1f"), false},
        {dir.File(std::string("nul\0x", 5)), false},
        // Legal on this system, whatever other systems forbid.
        {dir.File("a\"b*c:d<e>f?g|h\\i"), true},
        {dir.File("space name \x7f"), true},
        {dir.File("\xc3\xa9t\xc3\xa9"), true},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(OutputNameIsValid(name), valid) << name;
}

TEST(UnitUtilitaires, TrimRemovesBlanksAndControlCharactersAtBothEnds) {
    EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
    EXPECT_EQ(Trim(std::string("\x01\x1f x\x7f \x00", 7)), "x\x7f");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim("\xc3\xa9"), "\xc3\xa9");
}

TEST(UnitUtilitaires, DroppedOutputNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"/data/Report.PDF", "/data/Report_NEW.pdf"},
        {"/data/notes", "/data/notes_NEW"},
        {"/data/archive.tar.GZ", "/data/archive.tar_NEW.gz"},
        {"/data.v2/notes", "/data.v2/notes_NEW"},
        {"/data/.profile", "/data/.profile_NEW"},
        {"/data/.config.JSON", "/data/.config_NEW.json"},
        {"/data/trailing.", "/data/trailing_NEW."},
        {"/data/\xc3\x89t\xc3\xa9.TXT", "/data/\xc3\x89t\xc3\xa9_NEW.txt"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DroppedOutputName(in), out) << in;
    EXPECT_EQ(ExtractFilePath("/data/Report.PDF"), "/data/");
    EXPECT_EQ(ExtractFilePath("Report.PDF"), "");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/data"), "/data/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/data/"), "/data/");
}

}  // namespace
