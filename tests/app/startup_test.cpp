// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up decisions: which branch the first argument selects, and what the window
// preselects from the first two.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/StartUp.h"
#include "tests/support/temp_dir.h"

namespace {

// Drives the start-up functions directly, with no window opened. A table of first arguments is
// matched to branches, ReadCommandLine gets shortened argument counts, and CommandLinePreselection
// is run against real files, because its result depends on what exists on disk. The two argument
// strings are what links these steps: the first selects a branch or names an input file, the
// second selects the mode.
TEST(StartUp, FirstArgumentChoosesTheBranchExactly) {
    const std::vector<std::pair<std::string, TStartUpBranch>> cases = {
        {"/register", TStartUpBranch::Register},
        {"/unregister", TStartUpBranch::Unregister},
        // The elevated copy's switches are not recognised where no elevation is needed.
        {"/adminoption", TStartUpBranch::RunWindow},
        {"/adminoptionunreg", TStartUpBranch::RunWindow},
        {"/Register", TStartUpBranch::RunWindow},
        {"/UNREGISTER", TStartUpBranch::RunWindow},
        {"register", TStartUpBranch::RunWindow},
        {"/register ", TStartUpBranch::RunWindow},
        {"--register", TStartUpBranch::RunWindow},
        {"--help", TStartUpBranch::Help},
        {"--version", TStartUpBranch::Version},
        {"--Help", TStartUpBranch::RunWindow},
        {"-help", TStartUpBranch::RunWindow},
        {"--version=1", TStartUpBranch::RunWindow},
        {"", TStartUpBranch::RunWindow},
        {"/home/user/report.txt", TStartUpBranch::RunWindow},
    };
    // Matching is on the whole string: a change of case, a trailing space or an added "=1" falls
    // through to RunWindow. The quotes in the failure message make an empty argument or a trailing
    // space visible.
    for (const auto& [a1, branch] : cases)
        EXPECT_EQ(ChooseStartUpBranch(a1), branch) << '"' << a1 << '"';
    EXPECT_EQ(RunShellVerbBranch(TStartUpBranch::RunWindow), 0);
}

TEST(StartUp, ReadsTheFirstTwoArguments) {
    // The array stays the same while the count changes, so a count of 2 must leave A2 empty even
    // though "two" is there to read.
    const char* argv[] = {"lockvane", "one", "two", "three"};
    EXPECT_EQ(ReadCommandLine(1, argv).A1, "");
    EXPECT_EQ(ReadCommandLine(2, argv).A1, "one");
    EXPECT_EQ(ReadCommandLine(2, argv).A2, "");
    EXPECT_EQ(ReadCommandLine(4, argv).A2, "two");
}

TEST(StartUp, PreselectionFromTheCommandLine) {
    TempDir dir;
    const std::string d = dir.Path() + "/";
    for (const char* name :
         {"report.TXT", "plain", "archive.tar.GZ", ".profile", "dotted.dir/inner", "name.", "A.MiXeD"}) {
        // Needed for "dotted.dir/inner"; for the plain names the parent is the temporary
        // directory, which already exists.
        std::filesystem::create_directories(std::filesystem::path(d + name).parent_path());
        WriteFile(d + name, {'x'});
    }
    std::filesystem::create_directories(d + "folder.d");
    // A link to a regular file is accepted, and the output takes the link's own name, not its
    // target's.
    std::filesystem::create_symlink(d + "report.TXT", d + "link.PDF");

    struct Case {
        std::string a1, a2;
        bool selected;
        std::string output;
        bool decrypt;
    };
    // The suffix goes before the last dot of the file name and the extension is lowercased:
    // "archive.tar.GZ" gives "archive.tar_Encrypted.gz". A leading dot, or a dot in a directory
    // name, starts no extension. Only an exact "/decrypt" selects decryption.
    const std::vector<Case> cases = {
        {d + "report.TXT", "", true, d + "report_Encrypted.txt", false},
        {d + "report.TXT", "/encrypt", true, d + "report_Encrypted.txt", false},
        {d + "report.TXT", "/decrypt", true, d + "report_Decrypted.txt", true},
        {d + "report.TXT", "/Decrypt", true, d + "report_Encrypted.txt", false},
        {d + "report.TXT", "/decrypt ", true, d + "report_Encrypted.txt", false},
        {d + "report.TXT", "anything", true, d + "report_Encrypted.txt", false},
        {d + "plain", "/decrypt", true, d + "plain_Decrypted", true},
        {d + "archive.tar.GZ", "", true, d + "archive.tar_Encrypted.gz", false},
        {d + ".profile", "", true, d + ".profile_Encrypted", false},
        {d + "dotted.dir/inner", "", true, d + "dotted.dir/inner_Encrypted", false},
        {d + "name.", "", true, d + "name_Encrypted.", false},
        {d + "A.MiXeD", "/decrypt", true, d + "A_Decrypted.mixed", true},
        {d + "link.PDF", "", true, d + "link_Encrypted.pdf", false},
        {d + "missing.txt", "", false, "", false},
        {d + "folder.d", "/decrypt", false, "", false},
        {"", "/decrypt", false, "", false},
        {"/register", "", false, "", false},
    };
    for (const Case& c : cases) {
        const auto p = CommandLinePreselection(c.a1, c.a2);
        ASSERT_EQ(p.has_value(), c.selected) << c.a1 << " " << c.a2;
        // Unselected cases have nothing further to compare, and p must not be dereferenced when
        // empty.
        if (!p)
            continue;
        EXPECT_EQ(p->InputFile, c.a1);
        EXPECT_EQ(p->OutputFile, c.output) << c.a1 << " " << c.a2;
        EXPECT_EQ(p->Decrypt, c.decrypt) << c.a1 << " " << c.a2;
    }
}

TEST(StartUp, RelativeFileNameIsKeptAsGiven) {
    TempDir dir;
    WriteFile(dir.File("Data.BIN"), {'x'});
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    const auto p = CommandLinePreselection("Data.BIN", "/decrypt");
    // Restored before the assertions, since a failing ASSERT_TRUE returns at once and would leave
    // later tests in the wrong directory.
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->InputFile, "Data.BIN");
    EXPECT_EQ(p->OutputFile, "Data_Decrypted.bin");
}

}  // namespace
