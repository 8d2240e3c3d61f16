// SPDX-License-Identifier: GPL-3.0-or-later
// Splitting and joining names at their last "/", and the home folder with and without $HOME.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include "platform/Paths.h"
#include "tests/support/scoped_env.h"

namespace {

TEST(Paths, SplitAtTheLastSlash) {
    struct Case {
        const char* name;
        const char* filePath;  // ExtractFilePath
        const char* fileName;  // ExtractFileName
        const char* folderOf;  // FolderOf
    } cases[] = {
        {"report.pdf", "", "report.pdf", "."},
        {"/report.pdf", "/", "report.pdf", "/"},
        {"/data/report.pdf", "/data/", "report.pdf", "/data"},
        {"a/b/c", "a/b/", "c", "a/b"},
        {"/data/folder/", "/data/folder/", "", "/data/folder"},
        {"", "", "", "."},
        {"/", "/", "", "/"},
        {"a//b", "a//", "b", "a/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.name), c.filePath) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.fileName) << c.name;
        EXPECT_EQ(FolderOf(c.name), c.folderOf) << c.name;
        EXPECT_EQ(ExtractFilePath(c.name) + ExtractFileName(c.name), c.name);
    }
}

TEST(Paths, JoinWithOneSlash) {
    EXPECT_EQ(JoinPath("/out", "a.enc"), "/out/a.enc");
    EXPECT_EQ(JoinPath("/out/", "a.enc"), "/out/a.enc");
    EXPECT_EQ(JoinPath("", "a.enc"), "a.enc");
    EXPECT_EQ(JoinPath("out", ""), "out/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/"), "/");
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
    EXPECT_EQ(Quoted("a b"), "'a b'");
}

TEST(Paths, HomeFolderIsHomeOrElseTheUserDatabases) {
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    const std::string fromDatabase = pw->pw_dir;
    {
        ScopedEnv env("HOME", "/somewhere/else");
        EXPECT_EQ(HomeFolderPath(), "/somewhere/else");
    }
    {
        ScopedEnv env("HOME", "");
        EXPECT_EQ(HomeFolderPath(), fromDatabase);
    }
    {
        ScopedEnv env("HOME", std::nullopt);
        EXPECT_EQ(HomeFolderPath(), fromDatabase);
    }
}

}  // namespace
