// SPDX-License-Identifier: GPL-3.0-or-later
// The window with the authenticated format: the format and key-stretching lists, the cipher and
// hash lists restricted while it is chosen, the choices kept across a restart, and an
// authenticated input (typed, browsed, dropped, from a verb or in the list) that shows what it
// records and decrypts without the noise question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <filesystem>
#include <set>

#include "app/StartUp.h"
#include "crypto/blockciphers/rijndael.h"
#include "crypto/blockciphers/serpent.h"
#include "crypto/blockciphers/twofish.h"
#include "crypto/hashes/sha256.h"
#include "crypto/hashes/sha512.h"
#include "job/AuthenticatedFormat.h"
#include "job/FileJob.h"
#include "platform/ui/Settings.h"
#include "tests/gui/layout_checks.h"
#include "tests/gui/window_fixture.h"

namespace {

const TArgon2Settings kCheap = {16 * 1024, 1, 1};
const char* const kWrongPassphrase = "wrong passphrase (or a damaged header)";

std::vector<std::string> Entries(TComboBox* Combo) {
    std::vector<std::string> out;
    for (int i = 0; i < Combo->Count(); ++i)
        out.push_back(Combo->ItemText(i));
    return out;
}

std::string Selected(TComboBox* Combo) {
    return Combo->ItemIndex() >= 0 ? Combo->ItemText(Combo->ItemIndex()) : std::string();
}

int IndexOf(TComboBox* Combo, const std::string& Text) {
    for (int i = 0; i < Combo->Count(); ++i)
        if (Combo->ItemText(i) == Text)
            return i;
    return -1;
}

void Choose(TComboBox* Combo, const std::string& Text) {
    const int i = IndexOf(Combo, Text);
    ASSERT_GE(i, 0) << Text;
    ChooseItem(Combo, i);
}

std::vector<uint8_t> SomeText(size_t Size) {
    std::vector<uint8_t> out;
    for (int line = 0; out.size() < Size; ++line) {
        const std::string s = "line " + std::to_string(line) + " of a letter that is kept private\n";
        out.insert(out.end(), s.begin(), s.end());
    }
    out.resize(Size);
    return out;
}

// What the window may list while the authenticated format is chosen, asked of the format.
std::set<std::string> AllowedCiphers() {
    std::set<std::string> out;
    for (const TDCP_cipherclass& c : CipherClasses())
        if (auth::IdOfCipher(c.GetId()))
            out.insert(c.GetAlgorithm());
    return out;
}
std::set<std::string> AllowedHashes() {
    std::set<std::string> out;
    for (const TDCP_hashclass& h : HashClasses())
        if (auth::IdOfHash(h.GetId()))
            out.insert(h.GetAlgorithm());
    return out;
}

// Every name in a folder, to show that a failed job left nothing behind.
std::set<std::string> Listing(const std::string& Folder) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(Folder))
        out.insert(e.path().filename().string());
    return out;
}

class AuthenticatedWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->KeyStretchingForTests = kCheap;
    }
    void TearDown() override {
        WindowTest::TearDown();
        // Tests of this program that make their own window start from the first start's choices.
        ClearSettings();
    }

    // An authenticated file made by the job itself (cheap key stretching).
    void MakeAuthenticated(const std::string& Plain, const std::string& Sealed, const TDCP_cipherclass& Cipher,
                           const TDCP_hashclass& Hash, const std::u16string& Passphrase = u"open sesame") {
        TFileJobParams p;
        p.ModeEncrypt = true;
        p.InputFile = Plain;
        p.OutputFile = Sealed;
        p.Passphrase = Passphrase;
        p.Format = TFileFormat::Authenticated;
        p.KeyStretching = kCheap;
        std::unique_ptr<TDCP_cipher> c(Cipher.Create());
        std::unique_ptr<TDCP_hash> h(Hash.Create());
        ASSERT_EQ(RunFileJob(std::move(p), *c, *h), TJobOutcome::Completed);
    }

    void Restart() {
        form.reset();
        form = std::make_unique<TfrmMain>();
        form->AskAboutWeakPassphrase = false;
        form->KeyStretchingForTests = kCheap;
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    }

    void ExpectLockedOn(const std::string& Cipher, const std::string& Hash) {
        EXPECT_TRUE(form->AuthenticatedInput());
        EXPECT_EQ(Selected(form->cbxCipher), Cipher);
        EXPECT_EQ(Selected(form->cbxHash), Hash);
        EXPECT_EQ(Selected(form->cbxFormat), "Authenticated (recommended)");
        for (TControl* c : std::initializer_list<TControl*>{form->cbxCipher, form->cbxHash, form->cbxFormat,
                                                            form->cbxPreset})
            EXPECT_FALSE(c->Enabled()) << c->Name() << " can be changed for an authenticated input";
        EXPECT_EQ(form->dblFormat->Caption().rfind("Authenticated file: cipher " + Cipher + ", hash " + Hash, 0), 0u)
            << form->dblFormat->Caption();
    }

    void ExpectOnlyMessage(const std::string& Text) {
        const auto messages = UiTestSeam::TakeMessages();
        ASSERT_EQ(messages.size(), 1u) << (messages.empty() ? "no message" : messages[0].Text);
        EXPECT_EQ(messages[0].Text, Text);
    }
};

TEST_F(AuthenticatedWindowTest, TheFirstStartChoosesTheCompatibleFormatWithEveryAlgorithm) {
    EXPECT_EQ(Entries(form->cbxFormat),
              (std::vector<std::string>{"Authenticated (recommended)", "Compatible with older Lockvane files"}));
    EXPECT_EQ(Selected(form->cbxFormat), "Compatible with older Lockvane files");
    EXPECT_EQ(form->ChosenFormat(), TFileFormat::Legacy);
    // The presets with the memory each needs; standard unless chosen otherwise.
    EXPECT_EQ(Entries(form->cbxPreset),
              (std::vector<std::string>{"light (64 MiB)", "standard (256 MiB)", "strong (1 GiB)"}));
    EXPECT_EQ(Selected(form->cbxPreset), "standard (256 MiB)");
    EXPECT_FALSE(form->cbxPreset->Enabled()) << "the preset is for the authenticated format only";
    EXPECT_EQ(form->cbxCipher->Count(), static_cast<int>(CipherClasses().size()));
    EXPECT_EQ(form->cbxHash->Count(), static_cast<int>(HashClasses().size()));
    EXPECT_FALSE(form->AuthenticatedInput());
}

TEST_F(AuthenticatedWindowTest, TheListsHoldOnlyTheAllowedPairsWhileAuthenticatedIsChosen) {
    WriteFile(dir.File("report.pdf"), SomeText(1000));
    EnterAndLeave(*form, form->boxInputFile, dir.File("report.pdf"));
    EXPECT_EQ(form->boxOutputFile->Text(), dir.File("report_Encrypted.pdf"));
    Choose(form->cbxCipher, "Blowfish");
    Choose(form->cbxHash, "Tiger");
    EXPECT_EQ(form->dblKeySize->Caption(), "192 bits");

    Choose(form->cbxFormat, "Authenticated (recommended)");
    const std::vector<std::string> ciphers = Entries(form->cbxCipher);
    const std::vector<std::string> hashes = Entries(form->cbxHash);
    EXPECT_EQ(std::set<std::string>(ciphers.begin(), ciphers.end()), AllowedCiphers());
    EXPECT_EQ(std::set<std::string>(hashes.begin(), hashes.end()), AllowedHashes());
    EXPECT_EQ(ciphers, (std::vector<std::string>{"Rijndael", "Serpent", "Twofish"})) << "sorted as the lists are";
    EXPECT_EQ(hashes, (std::vector<std::string>{"SHA256", "SHA512"}));
    // A pair the format allows is selected, and the key size follows it.
    EXPECT_EQ(Selected(form->cbxCipher), "Rijndael");
    EXPECT_EQ(Selected(form->cbxHash), "SHA256");
    EXPECT_EQ(form->dblKeySize->Caption(), "256 bits");
    EXPECT_TRUE(form->cbxPreset->Enabled());
    // The proposed output follows the format's naming rule.
    EXPECT_EQ(form->boxOutputFile->Text(), dir.File("report.pdf.lkv"));
    Choose(form->cbxCipher, "Twofish");

    // Back to compatible: every algorithm again, with the pair chosen there before.
    Choose(form->cbxFormat, "Compatible with older Lockvane files");
    EXPECT_EQ(form->cbxCipher->Count(), static_cast<int>(CipherClasses().size()));
    EXPECT_EQ(form->cbxHash->Count(), static_cast<int>(HashClasses().size()));
    EXPECT_EQ(Selected(form->cbxCipher), "Blowfish");
    EXPECT_EQ(Selected(form->cbxHash), "Tiger");
    EXPECT_FALSE(form->cbxPreset->Enabled());
    EXPECT_EQ(form->boxOutputFile->Text(), dir.File("report_Encrypted.pdf"));

    // A name the user typed is the user's: the format leaves it alone.
    form->boxOutputFile->SetText(dir.File("mine.bin"));
    Choose(form->cbxFormat, "Authenticated (recommended)");
    EXPECT_EQ(form->boxOutputFile->Text(), dir.File("mine.bin"));
}

TEST_F(AuthenticatedWindowTest, EncryptsIntoTheAuthenticatedFormatAndDecryptsItBackWithoutAQuestion) {
    std::filesystem::create_directory(dir.File("plain"));
    const std::vector<uint8_t> plain = SomeText(200000);  // several segments
    WriteFile(dir.File("plain/letter.txt"), plain);
    Choose(form->cbxFormat, "Authenticated (recommended)");
    Choose(form->cbxCipher, "Serpent");
    Choose(form->cbxHash, "SHA512");
    EnterAndLeave(*form, form->boxInputFile, dir.File("plain/letter.txt"));
    EXPECT_EQ(form->boxOutputFile->Text(), dir.File("plain/letter.txt.lkv"));
    form->boxOutputFile->SetText(dir.File("letter.txt.lkv"));
    form->boxPassphrase->SetText("open sesame");
    form->boxConfirmPassphrase->SetText("open sesame");
    ClickButton(form->btnEncrypt);
    WaitForJob();
    ExpectOnlyMessage("File encrypted");

    // The file records what was chosen, and the key stretching the window was given.
    const std::optional<auth::TFileInfo> info = auth::DescribeFile(dir.File("letter.txt.lkv"));
    ASSERT_TRUE(info.has_value()) << "not an authenticated file";
    EXPECT_EQ(info->Cipher, "Serpent");
    EXPECT_EQ(info->Hash, "SHA512");
    EXPECT_EQ(info->Header.Argon2, kCheap);
    EXPECT_EQ(info->PlaintextSize, static_cast<int64_t>(plain.size()));

    // Typed as the input: the window shows the file's pair, locked, and proposes to decrypt.
    Choose(form->cbxFormat, "Compatible with older Lockvane files");
    Choose(form->cbxCipher, "3DES");
    form->boxOutputFile->SetText("");
    EnterAndLeave(*form, form->boxInputFile, dir.File("letter.txt.lkv"));
    ExpectLockedOn("Serpent", "SHA512");
    EXPECT_NE(form->dblFormat->Caption().find("16 MiB to open"), std::string::npos) << form->dblFormat->Caption();
    EXPECT_EQ(form->boxOutputFile->Text(), dir.File("letter.txt"));
    // The passphrase alone decrypts; Encrypt stays off even when it is typed twice.
    form->boxPassphrase->SetText("open sesame");
    EXPECT_EQ(States(*form), (ButtonStates{false, true}));
    form->boxConfirmPassphrase->SetText("open sesame");
    EXPECT_EQ(States(*form), (ButtonStates{false, true}));
    EXPECT_FALSE(form->barStrength->Visible()) << "a passphrase typed to decrypt is not judged";
    ClickButton(form->btnDecrypt);
    WaitForJob();
    ExpectOnlyMessage("File Decrypted");
    EXPECT_EQ(ReadFile(dir.File("letter.txt")), plain);
    // After the job the lists stay locked on the file's pair.
    ExpectLockedOn("Serpent", "SHA512");

    // Another input gives the user's own choices back, unlocked.
    EnterAndLeave(*form, form->boxInputFile, dir.File("plain/letter.txt"));
    EXPECT_FALSE(form->AuthenticatedInput());
    EXPECT_TRUE(form->cbxCipher->Enabled());
    EXPECT_TRUE(form->cbxFormat->Enabled());
    EXPECT_EQ(form->ChosenFormat(), TFileFormat::Legacy) << "the user's format is back";
    EXPECT_EQ(form->cbxCipher->Count(), static_cast<int>(CipherClasses().size()));
}

TEST_F(AuthenticatedWindowTest, AWrongPassphraseSaysSoAndWritesNothing) {
    WriteFile(dir.File("notes.txt"), SomeText(70000));
    MakeAuthenticated(dir.File("notes.txt"), dir.File("notes.txt.lkv"), TDCP_cipherclass::Of<TDCP_twofish>(),
                      TDCP_hashclass::Of<TDCP_sha256>());
    std::filesystem::remove(dir.File("notes.txt"));
    const std::set<std::string> before = Listing(dir.Path());
    EnterAndLeave(*form, form->boxInputFile, dir.File("notes.txt.lkv"));
    ExpectLockedOn("Twofish", "SHA256");
    form->boxPassphrase->SetText("open sesame!");
    ClickButton(form->btnDecrypt);
    WaitForJob();
    const auto messages = UiTestSeam::TakeMessages();
    ASSERT_EQ(messages.size(), 1u) << "only the outcome, no question about noise";
    EXPECT_EQ(messages[0].Type, mtError);
    EXPECT_EQ(messages[0].Text.rfind("An error occurred while processing the file\n", 0), 0u) << messages[0].Text;
    EXPECT_NE(messages[0].Text.find(kWrongPassphrase), std::string::npos) << messages[0].Text;
    EXPECT_EQ(Listing(dir.Path()), before) << "no output and no temporary";
}

// However the file arrives, the window shows its pair and decrypts it to the name without .lkv.
TEST_F(AuthenticatedWindowTest, EveryWayInShowsTheRecordedPair) {
    WriteFile(dir.File("plan.odt"), SomeText(5000));
    MakeAuthenticated(dir.File("plan.odt"), dir.File("plan.odt.lkv"), TDCP_cipherclass::Of<TDCP_rijndael>(),
                      TDCP_hashclass::Of<TDCP_sha512>());
    // A name that says nothing: the magic tells.
    std::filesystem::copy_file(dir.File("plan.odt.lkv"), dir.File("plan.bin"));
    const struct {
        const char* Way;
        std::function<void(const std::string&)> Take;
    } ways[] = {
        {"typed", [&](const std::string& f) { EnterAndLeave(*form, form->boxInputFile, f); }},
        {"browsed",
         [&](const std::string& f) {
             UiTestSeam::QueueFileDialogAnswer(f);
             ClickButton(form->btnInputBrowse);
             UiTestSeam::TakeFileDialogs();
         }},
        {"dropped", [&](const std::string& f) { DropFiles(*form, CentreOf(*form, form->boxInputFile), {QString::fromStdString(f)}); }},
        // A file handed over when the input box is empty (one in it would make a list of two).
        {"from a verb",
         [&](const std::string& f) {
             form->boxInputFile->SetText("");
             form->TakeFiles({f}, true);
         }},
        {"without a direction",
         [&](const std::string& f) {
             form->boxInputFile->SetText("");
             form->TakeFiles({f}, std::nullopt);
         }},
    };
    for (const auto& way : ways) {
        for (const char* name : {"plan.odt.lkv", "plan.bin"}) {
            SCOPED_TRACE(std::string(way.Way) + " " + name);
            EnterAndLeave(*form, form->boxInputFile, dir.File("plan.odt"));
            ASSERT_FALSE(form->AuthenticatedInput());
            form->boxOutputFile->SetText("");
            way.Take(dir.File(name));
            ExpectLockedOn("Rijndael", "SHA512");
            if (std::string(name) == "plan.odt.lkv") {
                EXPECT_EQ(form->boxOutputFile->Text(), dir.File("plan.odt"));
            } else {
                EXPECT_EQ(form->boxOutputFile->Text().find(".lkv"), std::string::npos) << form->boxOutputFile->Text();
            }
        }
    }
}

// A double click or "Open With" starts the program with the file alone: an authenticated file
// opens ready to decrypt, in a new window and in the one already open; with /encrypt it is the
// user's to encrypt again.
TEST_F(AuthenticatedWindowTest, StartedWithAnAuthenticatedFileAloneTheWindowDecrypts) {
    WriteFile(dir.File("memo.txt"), SomeText(100));
    MakeAuthenticated(dir.File("memo.txt"), dir.File("memo.txt.lkv"), TDCP_cipherclass::Of<TDCP_twofish>(),
                      TDCP_hashclass::Of<TDCP_sha512>());
    const std::string file = dir.File("memo.txt.lkv");
    const struct {
        const char* A2;
        bool Decrypts;
    } rows[] = {{"", true}, {"/decrypt", true}, {"/encrypt", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.A2);
        std::vector<std::string> args = {file};
        if (*row.A2)
            args.push_back(row.A2);
        SetProgramCommandLine({file, row.A2, args});
        form.reset();
        form = std::make_unique<TfrmMain>();
        form->KeyStretchingForTests = kCheap;
        EXPECT_EQ(form->AuthenticatedInput(), row.Decrypts);
        EXPECT_EQ(form->bDec, row.Decrypts);
        EXPECT_EQ(form->boxOutputFile->Text(), row.Decrypts ? dir.File("memo.txt") : dir.File("memo.txt_Encrypted.lkv"));
        if (row.Decrypts)
            ExpectLockedOn("Twofish", "SHA512");
        SetProgramCommandLine({});

        // The same command line handed to a window already open, with nothing in it.
        form.reset();
        form = std::make_unique<TfrmMain>();
        form->TakeCommandLine(args, dir.Path(), "");
        EXPECT_EQ(form->AuthenticatedInput(), row.Decrypts);
        EXPECT_EQ(form->bDec, row.Decrypts);
    }
}

TEST_F(AuthenticatedWindowTest, AListOfAuthenticatedFilesShowsTheirPairsAndDecryptsThem) {
    std::filesystem::create_directory(dir.File("sealed"));
    const std::vector<uint8_t> a = SomeText(3000), b = SomeText(66000);
    WriteFile(dir.File("a.txt"), a);
    WriteFile(dir.File("b.txt"), b);
    MakeAuthenticated(dir.File("a.txt"), dir.File("sealed/a.txt.lkv"), TDCP_cipherclass::Of<TDCP_serpent>(),
                      TDCP_hashclass::Of<TDCP_sha256>());
    MakeAuthenticated(dir.File("b.txt"), dir.File("sealed/b.txt.lkv"), TDCP_cipherclass::Of<TDCP_twofish>(),
                      TDCP_hashclass::Of<TDCP_sha512>());
    DropFiles(*form, CentreOf(*form, form->boxInputFile),
              {QString::fromStdString(dir.File("sealed/a.txt.lkv")), QString::fromStdString(dir.File("sealed/b.txt.lkv"))});
    ASSERT_TRUE(form->ManyFiles());
    EXPECT_EQ(form->lstFiles->Cell(0, TfrmMain::colResult), "Serpent, SHA256");
    EXPECT_EQ(form->lstFiles->Cell(1, TfrmMain::colResult), "Twofish, SHA512");
    EXPECT_EQ(form->lstFiles->Cell(0, TfrmMain::colOutput), "a.txt");
    EXPECT_EQ(form->lstFiles->Cell(1, TfrmMain::colOutput), "b.txt");
    // The legacy pair in the lists does not matter for these files.
    Choose(form->cbxCipher, "RC4");
    form->boxPassphrase->SetText("open sesame");
    ClickButton(form->btnDecrypt);
    WaitForJob();
    ExpectOnlyMessage("2 files decrypted");
    EXPECT_EQ(ReadFile(dir.File("sealed/a.txt")), a);
    EXPECT_EQ(ReadFile(dir.File("sealed/b.txt")), b);
}

TEST_F(AuthenticatedWindowTest, AListEncryptedIntoTheAuthenticatedFormatSharesOneKeyStretching) {
    WriteFile(dir.File("one.txt"), SomeText(100));
    WriteFile(dir.File("two.txt"), SomeText(200));
    Choose(form->cbxFormat, "Authenticated (recommended)");
    form->TakeFiles({dir.File("one.txt"), dir.File("two.txt")}, false);
    ASSERT_TRUE(form->ManyFiles());
    EXPECT_EQ(form->lstFiles->Cell(0, TfrmMain::colOutput), "one.txt.lkv");
    form->boxPassphrase->SetText("open sesame");
    form->boxConfirmPassphrase->SetText("open sesame");
    ClickButton(form->btnEncrypt);
    WaitForJob();
    ExpectOnlyMessage("2 files encrypted");
    const auto one = auth::DescribeFile(dir.File("one.txt.lkv"));
    const auto two = auth::DescribeFile(dir.File("two.txt.lkv"));
    ASSERT_TRUE(one && two);
    EXPECT_EQ(std::vector<uint8_t>(one->Header.ArgonSalt, one->Header.ArgonSalt + 16),
              std::vector<uint8_t>(two->Header.ArgonSalt, two->Header.ArgonSalt + 16))
        << "one derivation serves the run";
    EXPECT_NE(std::vector<uint8_t>(one->Header.StreamSalt, one->Header.StreamSalt + 32),
              std::vector<uint8_t>(two->Header.StreamSalt, two->Header.StreamSalt + 32))
        << "each file has its own keys";
}

TEST_F(AuthenticatedWindowTest, TheFormatPresetAndPairAreKeptAcrossARestart) {
    Choose(form->cbxFormat, "Authenticated (recommended)");
    Choose(form->cbxPreset, "strong (1 GiB)");
    Choose(form->cbxCipher, "Twofish");
    Choose(form->cbxHash, "SHA512");
    Restart();
    EXPECT_EQ(form->ChosenFormat(), TFileFormat::Authenticated);
    EXPECT_EQ(form->ChosenPreset(), TKdfPreset::Strong);
    EXPECT_EQ(Selected(form->cbxCipher), "Twofish");
    EXPECT_EQ(Selected(form->cbxHash), "SHA512");
    EXPECT_EQ(form->cbxCipher->Count(), 3) << "restricted lists after the restart too";
    EXPECT_TRUE(form->cbxPreset->Enabled());

    Choose(form->cbxFormat, "Compatible with older Lockvane files");
    Choose(form->cbxHash, "MD5");
    Restart();
    EXPECT_EQ(form->ChosenFormat(), TFileFormat::Legacy);
    EXPECT_EQ(form->ChosenPreset(), TKdfPreset::Strong) << "kept for the next time it is chosen";
    EXPECT_EQ(Selected(form->cbxCipher), "Twofish");
    EXPECT_EQ(Selected(form->cbxHash), "MD5");
    EXPECT_EQ(form->cbxCipher->Count(), static_cast<int>(CipherClasses().size()));

    // Decrypting an authenticated file does not make its pair the user's choice.
    WriteFile(dir.File("x"), SomeText(10));
    MakeAuthenticated(dir.File("x"), dir.File("x.lkv"), TDCP_cipherclass::Of<TDCP_serpent>(),
                      TDCP_hashclass::Of<TDCP_sha256>());
    EnterAndLeave(*form, form->boxInputFile, dir.File("x.lkv"));
    form->boxOutputFile->SetText(dir.File("x.out"));
    form->boxPassphrase->SetText("open sesame");
    ClickButton(form->btnDecrypt);
    WaitForJob();
    ExpectOnlyMessage("File Decrypted");
    Restart();
    EXPECT_EQ(form->ChosenFormat(), TFileFormat::Legacy);
    EXPECT_EQ(Selected(form->cbxCipher), "Twofish");
    EXPECT_EQ(Selected(form->cbxHash), "MD5");
}

TEST_F(AuthenticatedWindowTest, TheFormatListsHaveAccessKeysAndNames) {
    EXPECT_EQ(form->cbxFormat->AccessibleName(), "Format");
    EXPECT_EQ(form->cbxPreset->AccessibleName(), "Key stretching");
    form->boxPassphrase->SetFocus();
    QTest::keyClick(form->Widget(), Qt::Key_F, Qt::AltModifier);
    Pump();
    EXPECT_TRUE(form->cbxFormat->Focused()) << "Alt+F";
    Choose(form->cbxFormat, "Authenticated (recommended)");
    form->boxPassphrase->SetFocus();
    QTest::keyClick(form->Widget(), Qt::Key_K, Qt::AltModifier);
    Pump();
    EXPECT_TRUE(form->cbxPreset->Focused()) << "Alt+K";
    // While a job runs the format lists belong to it, and come back as they were.
    WriteFile(dir.File("big"), SomeText(4 << 20));
    form->boxInputFile->SetText(dir.File("big"));
    form->boxOutputFile->SetText(dir.File("big.lkv"));
    form->boxPassphrase->SetText("open sesame");
    form->boxConfirmPassphrase->SetText("open sesame");
    ClickButton(form->btnEncrypt);
    EXPECT_FALSE(form->cbxFormat->Enabled());
    EXPECT_FALSE(form->cbxPreset->Enabled());
    WaitForJob();
    ExpectOnlyMessage("File encrypted");
    EXPECT_TRUE(form->cbxFormat->Enabled());
    EXPECT_TRUE(form->cbxPreset->Enabled());
    ExpectLayoutFits(*form);
}

}  // namespace
