// SPDX-License-Identifier: GPL-3.0-or-later
// The window started from a file-manager verb: the command line preselects the file and the
// direction, and the passphrase rules then arm only the other button.
#include <gtest/gtest.h>

#include "app/StartUp.h"
#include "tests/gui/window_fixture.h"

namespace {

struct PreselectCase {
    std::string a2;
    bool decrypt;
};

TEST(WindowPreselection, CommandLineFileAndDirection) {
    TempDir dir;
    const std::string file = dir.File("report.TXT");
    WriteFile(file, {1, 2, 3});
    for (const PreselectCase& c : {PreselectCase{"", false}, PreselectCase{"/encrypt", false},
                                   PreselectCase{"/decrypt", true}, PreselectCase{"/Decrypt", false}}) {
        SCOPED_TRACE(c.a2);
        UiTestSeam::Reset();
        SetProgramCommandLine({file, c.a2, {file, c.a2}});
        TfrmMain f;
        EXPECT_EQ(f.boxInputFile->Text(), file);
        EXPECT_EQ(f.boxOutputFile->Text(), dir.File(c.decrypt ? "report_Decrypted.txt" : "report_Encrypted.txt"));
        EXPECT_EQ(f.bDec, c.decrypt);
        EXPECT_EQ(f.bEnc, !c.decrypt);
        EXPECT_EQ(f.dblInputFileSize->Caption(), "3 bytes") << "the size of the preselected file, at once";
        TypeInto(f.boxPassphrase, "pw");
        TypeInto(f.boxConfirmPassphrase, "pw");
        EXPECT_EQ(States(f), (ButtonStates{!c.decrypt, c.decrypt}));
    }
    // A missing file or a folder preselects nothing.
    for (const std::string& a1 : {dir.File("missing"), dir.Path()}) {
        SetProgramCommandLine({a1, "/decrypt", {}});
        TfrmMain f;
        EXPECT_EQ(f.boxInputFile->Text(), "");
        EXPECT_FALSE(f.bDec);
        EXPECT_FALSE(f.bEnc);
    }
    SetProgramCommandLine({});
    UiTestSeam::Reset();
}

}  // namespace
