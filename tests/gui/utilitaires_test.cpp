// SPDX-License-Identifier: GPL-3.0-or-later
// The window's file-name helpers: the output-name check, digit grouping, trimming and the name
// proposed for a dropped file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "app/UnitUtilitaires.h"
#include "tests/support/temp_dir.h"

namespace {

// Groups are counted from the right, so the first one holds one to three digits: "12345" splits
// into 12 and 345. The helper takes text, not a number: an empty string stays empty, and the 20
// digits of the largest unsigned 64-bit value get six commas.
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

// An empty second field means the name is accepted. A problem with a folder names that folder with
// its closing slash, while a plain file in the folder's place is named without one. The name with
// an embedded zero byte is built with an explicit length of 5, since a plain literal would end at
// the zero.
TEST(UnitUtilitaires, OutputNameIsValidOrSaysWhyNot) {
    TempDir dir;
    WriteFile(dir.File("file"), {1});
    std::filesystem::create_directory(dir.File("sub"));
    const std::string q = "'";
    // The name, and what is wrong with it (nothing: valid).
    const std::pair<std::string, std::string> cases[] = {
        {dir.File("name"), ""},
        {dir.File("sub/name.bin"), ""},
        {dir.File("sub/"), ""},  // the folder exists; an empty name passes here and fails in the job
        {"/", ""},
        {dir.File("sub/../name"), ""},
        {"name", "the name 'name' has no folder"},
        {"", "no output file name was given"},
        {dir.File("missing/name"), "the folder " + q + dir.File("missing/") + q + " does not exist"},
        {dir.File("missing/deeper/name"), "the folder " + q + dir.File("missing/deeper/") + q + " does not exist"},
        {dir.File("file/name"), q + dir.File("file") + q + " is not a folder"},
        {dir.File("na\x01me"), "the file name holds a control character"},
        {dir.File("tab\tname"), "the file name holds a control character"},
        {dir.File("end\x1f"), "the file name holds a control character"},
        {dir.File(std::string("nul\0x", 5)), "the file name holds a control character"},
        // Legal on this system, whatever other systems forbid.
        {dir.File("a\"b*c:d<e>f?g|h\\i"), ""},
        {dir.File("space name \x7f"), ""},
        {dir.File("\xc3\xa9t\xc3\xa9"), ""},
    };
    // Both functions are run on every row, so the yes-or-no answer can't drift from the message: a
    // name is valid exactly when its problem text is empty.
    for (const auto& [name, problem] : cases) {
        EXPECT_EQ(OutputNameProblem(name), problem) << name;
        EXPECT_EQ(OutputNameIsValid(name), problem.empty()) << name;
    }
}

TEST(UnitUtilitaires, UnreachableOutputFolderSaysSo) {
    // Permission bits don't stop root, so the lookup below would not be denied.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reaches every folder";
    TempDir dir;
    std::filesystem::create_directory(dir.File("locked"));
    // Without search permission on "locked", the system refuses to look up "inner" at all. The
    // helper must then report the refusal instead of claiming that the folder does not exist.
    std::filesystem::permissions(dir.File("locked"), std::filesystem::perms::none);
    EXPECT_EQ(OutputNameProblem(dir.File("locked/inner/name")),
              "the folder '" + dir.File("locked/inner/") + "' cannot be reached: Permission denied");
    // The check above is an EXPECT, which carries on after a mismatch, so the folder gets its
    // permissions back either way.
    std::filesystem::permissions(dir.File("locked"), std::filesystem::perms::owner_all);
}

TEST(UnitUtilitaires, InputNameProblem) {
    TempDir dir;
    WriteFile(dir.File("file"), {1});
    EXPECT_EQ(InputNameProblem(dir.File("file")), "");
    EXPECT_EQ(InputNameProblem(""), "no input file name was given");
    EXPECT_EQ(InputNameProblem(dir.Path()), "'" + dir.Path() + "' is a folder");
    EXPECT_EQ(InputNameProblem(dir.File("absent")), "there is no file '" + dir.File("absent") + "'");
}

TEST(UnitUtilitaires, OutputNameBesideTheInput) {
    const char* home = std::getenv("HOME");
    ASSERT_TRUE(home && *home);
    const std::string cwd = std::filesystem::current_path().string();
    // Each row holds the output as typed, the input, and the expected result. A relative output is
    // joined to the input's folder as it stands, so ".." is kept, not resolved. Only "~/" stands
    // for the home folder; "~notes.enc" is an ordinary name. An empty output stays empty and does
    // not turn into the input's folder.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"notes.enc", "/data/in/notes.txt", "/data/in/notes.enc"},
        {"sub/notes.enc", "/data/in/notes.txt", "/data/in/sub/notes.enc"},
        {"../out/notes.enc", "/data/in/notes.txt", "/data/in/../out/notes.enc"},
        {"/elsewhere/notes.enc", "/data/in/notes.txt", "/elsewhere/notes.enc"},
        {"~/notes.enc", "/data/in/notes.txt", std::string(home) + "/notes.enc"},
        {"~notes.enc", "/data/in/notes.txt", "/data/in/~notes.enc"},
        {"notes.enc", "notes.txt", cwd + "/notes.enc"},  // an input given relative to the working folder
        {"", "/data/in/notes.txt", ""},
    };
    for (const auto& [output, input, expected] : cases)
        EXPECT_EQ(OutputNameBesideInput(output, input), expected) << output << " beside " << input;
}

TEST(UnitUtilitaires, TrimRemovesBlanksAndControlCharactersAtBothEnds) {
    EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
    // The length of 7 keeps the final zero byte in the string. Trimming stops at 0x7f, which is
    // not removed, so "x\x7f" is left.
    EXPECT_EQ(Trim(std::string("\x01\x1f x\x7f \x00", 7)), "x\x7f");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim("\xc3\xa9"), "\xc3\xa9");
}

// "_NEW" goes before the last dot of the file name, and only the extension after it is put in
// lower case. Dots in a folder name or at the start of the file name begin no extension, so
// ".profile" just gets the suffix, while ".config.JSON" becomes ".config_NEW.json".
TEST(UnitUtilitaires, DroppedOutputNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"/data/Report.PDF", "/data/Report_NEW.pdf"},
        {"/data/notes", "/data/notes_NEW"},
        {"/data/archive.tar.GZ", "/data/archive.tar_NEW.gz"},
        {"/data.v2/notes", "/data.v2/notes_NEW"},
        {"/data/.profile", "/data/.profile_NEW"},
        {"/data/..foo", "/data/..foo_NEW"},
        {"..foo.TXT", "..foo_NEW.txt"},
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
