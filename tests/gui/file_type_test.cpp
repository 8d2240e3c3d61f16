// SPDX-License-Identifier: GPL-3.0-or-later
// The authenticated format's file type as the desktop sees it: the package's shared-mime-info
// file, compiled by the system's update-mime-database, names a file by its .lkv name and by its
// magic, and names nothing else (a legacy file, which carries no mark, stays untyped).
#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <QMimeType>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

const std::vector<uint8_t> kMagic = {0x89, 'L', 'K', 'V', 0x0D, 0x0A, 0x1A, 0x0A};

TEST(FileType, NamesAuthenticatedFilesByNameAndByMagicOnly) {
    const char* tool = "/usr/bin/update-mime-database";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "needs shared-mime-info's update-mime-database";
    TempDir dir;
    const std::string packages = dir.File("share/mime/packages");
    std::filesystem::create_directories(packages);
    std::filesystem::copy_file(LOCKVANE_SOURCE_DIR "/packaging/lockvane-mime.xml.in", packages + "/lockvane.xml");
    const std::string command = std::string(tool) + " '" + dir.File("share/mime") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "the system's tool refuses the file";
    // Only the folder made here: the type must come from the package's file, not the system's.
    setenv("XDG_DATA_DIRS", dir.File("share").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.File("none").c_str(), 1);

    std::vector<uint8_t> withMagic = kMagic;
    const std::vector<uint8_t> body = RandomBytes(200, 7);
    withMagic.insert(withMagic.end(), body.begin(), body.end());
    WriteFile(dir.File("report.pdf.lkv"), body);           // by its name
    WriteFile(dir.File("renamed"), withMagic);             // by its content
    WriteFile(dir.File("notes_Encrypted.txt"), body);      // a legacy file: random bytes, no mark
    WriteFile(dir.File("almost"), {0x89, 'L', 'K', 'V', 0x0D, 0x0A, 0x1A, 0x0B, 1, 2, 3});

    QMimeDatabase db;
    const struct {
        const char* file;
        bool typed;
    } cases[] = {{"report.pdf.lkv", true}, {"renamed", true}, {"notes_Encrypted.txt", false}, {"almost", false}};
    for (const auto& c : cases) {
        const QMimeType type = db.mimeTypeForFile(QString::fromStdString(dir.File(c.file)));
        EXPECT_EQ(type.name() == "application/x-lockvane", c.typed) << c.file << ": " << type.name().toStdString();
        if (c.typed) {
            EXPECT_EQ(type.comment().toStdString(), "Lockvane encrypted file");
        }
    }
}

}  // namespace
