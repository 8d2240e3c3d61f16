// SPDX-License-Identifier: GPL-3.0-or-later
// The window with more than one input, Cancel, and what follows a new input: the list of files
// run through one job, a second start handing its files over, drops of several files, Cancel in
// a job and in a list, the direction and output name of a new input, the choices kept between
// runs, and the passphrase's strength.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/StartUp.h"
#include "job/FileJob.h"
#include "job/OutputName.h"
#include "platform/ui/Settings.h"
#include "platform/ui/SingleInstance.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kChunk = 0x800000;

using State = TfrmMain::TFileState;

class ManyFilesTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!HasFatalFailure())
            cipher = dynamic_cast<TDCP_cipher*>(form->cbxCipher->ItemObject(form->cbxCipher->ItemIndex()));
    }
    void TearDown() override {
        UiTestSeam::SetProgressObserver(nullptr);
        WindowTest::TearDown();
    }

    void TypePassphrase(const std::string& p) {
        form->boxPassphrase->SetText(p);
        form->boxConfirmPassphrase->SetText(p);
    }

    std::vector<State> States() const {
        std::vector<State> s;
        for (const auto& f : form->ListFiles())
            s.push_back(f.State);
        return s;
    }

    // Holds the job inside its first progress report of a file larger than Size until Cancel
    // reaches it (or it is released).
    void PauseInFilesOf(int64_t Size) {
        UiTestSeam::SetProgressObserver([this, Size](const TProgressBar&, int) {
            if (paused || !form->JobInFlight())
                return;
            bool big = false;
            for (const auto& f : form->ListFiles())
                big |= f.State == State::Working && f.Size >= Size;
            if (!form->ManyFiles())
                big = true;
            if (!big)
                return;
            paused = true;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!cipher->CancelByCallingThread() && !release && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }

    static bool NoTemporaryIn(const std::string& folder) {
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().find(".lockvane-partial.") != std::string::npos)
                return false;
        return true;
    }

    TDCP_cipher* cipher = nullptr;
    std::atomic<bool> paused{false};
    std::atomic<bool> release{false};
};

// ---- the list ----

TEST_F(ManyFilesTest, AListRunsEveryFileAndReportsAFailureInItsRow) {
    const std::string a = dir.File("a.txt"), b = dir.File("b.txt"), c = dir.File("c.txt");
    WriteFile(a, std::vector<uint8_t>(1000, 'a'));
    WriteFile(b, std::vector<uint8_t>(2000, 'b'));
    WriteFile(c, std::vector<uint8_t>(3000, 'c'));
    // b's output cannot be written: a folder has its name.
    fs::create_directory(dir.File("b_Encrypted.txt"));
    form->TakeFiles({a, b, c}, std::nullopt);
    ASSERT_TRUE(form->ManyFiles());
    EXPECT_FALSE(form->grpInput->Visible());
    EXPECT_FALSE(form->grpOutput->Visible());
    EXPECT_TRUE(form->grpFiles->Visible());
    ASSERT_EQ(form->lstFiles->RowCount(), 3);
    EXPECT_EQ(form->lstFiles->Cell(0, TfrmMain::colName), "a.txt");
    EXPECT_EQ(form->lstFiles->Cell(1, TfrmMain::colSize), "2,000");
    EXPECT_EQ(form->lstFiles->Cell(2, TfrmMain::colState), "waiting");
    EXPECT_EQ(form->lstFiles->Cell(2, TfrmMain::colOutput), "c_Encrypted.txt");

    // Someone who went to another window hears about the end from the desktop too.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));

    TypePassphrase("pw");
    ClickButton(form->btnEncrypt);
    WaitForJob();
    const auto messages = UiTestSeam::TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "2 files encrypted, 1 failed\nThe list shows why.");
    EXPECT_EQ(messages[0].Type, mtError);
    EXPECT_EQ(messages[0].OwnerTitle, form->Caption()) << "the summary belongs to the window";
    const auto notes = UiTestSeam::TakeNotifications();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].Body, "2 files encrypted, 1 failed");

    EXPECT_EQ(States(), (std::vector<State>{State::Done, State::Failed, State::Done}));
    EXPECT_EQ(form->lstFiles->Cell(0, TfrmMain::colResult), "encrypted");
    EXPECT_NE(form->lstFiles->Cell(1, TfrmMain::colResult), "");
    EXPECT_EQ(form->lstFiles->Cell(1, TfrmMain::colState), "failed");
    const uint32_t header = HeaderSize(*cipher);
    EXPECT_EQ(fs::file_size(dir.File("a_Encrypted.txt")), 1000 + header);
    EXPECT_EQ(fs::file_size(dir.File("c_Encrypted.txt")), 3000 + header);
    EXPECT_TRUE(NoTemporaryIn(dir.Path()));
    EXPECT_EQ(form->Progress->Position(), 0);
    EXPECT_TRUE(form->boxPassphrase->EffectivelyEnabled());

    // Back the same way: one passphrase decrypts the list of outputs.
    form->TakeFiles({dir.File("a_Encrypted.txt"), dir.File("c_Encrypted.txt")}, true);
    EXPECT_EQ(form->ListFiles().size(), 5u) << "files handed to a list join it";
}

TEST_F(ManyFilesTest, ExistingOutputsAreAskedAboutOnceForTheList) {
    std::vector<std::string> inputs;
    for (const char* name : {"x", "y", "z"}) {
        inputs.push_back(dir.File(name));
        WriteFile(inputs.back(), std::vector<uint8_t>(10, 'x'));
    }
    WriteFile(dir.File("x_Encrypted"), {'o', 'l', 'd'});
    WriteFile(dir.File("z_Encrypted"), {'o', 'l', 'd'});
    form->TakeFiles(inputs, std::nullopt);
    TypePassphrase("pw");
    for (const TModalResult answer : {mrCancel, mrNo, mrYes}) {
        SCOPED_TRACE(answer);
        UiTestSeam::QueueMessageAnswer(answer);
        ClickButton(form->btnEncrypt);
        WaitForJob();
        auto messages = UiTestSeam::TakeMessages();
        ASSERT_GE(messages.size(), 1u);
        EXPECT_EQ(messages[0].Default, mrNo);
        if (answer != mrYes) {
            EXPECT_EQ(messages[0].Text, "2 output files already exist. Replace them?\nNo skips those files.");
        }
        if (answer == mrCancel) {
            EXPECT_EQ(messages.size(), 1u);
            EXPECT_FALSE(FileExists(dir.File("y_Encrypted")));
        } else if (answer == mrNo) {
            ASSERT_EQ(messages.size(), 2u);
            EXPECT_EQ(messages[1].Text, "1 file encrypted, 2 skipped");
            EXPECT_EQ(States(), (std::vector<State>{State::Skipped, State::Done, State::Skipped}));
            EXPECT_EQ(ReadFile(dir.File("x_Encrypted")), (std::vector<uint8_t>{'o', 'l', 'd'}));
        } else {
            // y's output exists now too.
            ASSERT_EQ(messages.size(), 2u);
            EXPECT_EQ(messages[0].Text, "3 output files already exist. Replace them?\nNo skips those files.");
            EXPECT_EQ(messages[1].Text, "3 files encrypted");
            EXPECT_EQ(fs::file_size(dir.File("x_Encrypted")), 10 + HeaderSize(*cipher));
            // Every file done: the passphrase does not stay in the boxes (after the rounds that
            // skipped files it did, so that they could be run again).
            EXPECT_EQ(form->boxPassphrase->Text(), "");
            EXPECT_EQ(form->boxConfirmPassphrase->Text(), "");
        }
    }
}

TEST_F(ManyFilesTest, FoldersAreTakenFileByFile) {
    fs::create_directories(dir.File("tree/sub"));
    WriteFile(dir.File("tree/one"), {'1'});
    WriteFile(dir.File("tree/sub/two.txt"), {'2'});
    form->TakeFiles({dir.File("tree")}, false);
    ASSERT_EQ(form->ListFiles().size(), 2u);
    EXPECT_EQ(form->ListFiles()[0].Input, dir.File("tree/one"));
    EXPECT_EQ(form->ListFiles()[1].Output, dir.File("tree/sub/two_Encrypted.txt")) << "beside each input";
    EXPECT_TRUE(form->bEnc);
}

TEST_F(ManyFilesTest, DroppingThreeFilesFillsTheList) {
    QStringList files;
    for (const char* name : {"one.pdf", "two", "three.TXT"}) {
        WriteFile(dir.File(name), {'d'});
        files << QString::fromStdString(dir.File(name));
    }
    DropFiles(*form, CentreOf(*form, form->boxInputFile), files);
    ASSERT_TRUE(form->ManyFiles());
    ASSERT_EQ(form->lstFiles->RowCount(), 3);
    EXPECT_EQ(form->lstFiles->Cell(2, TfrmMain::colOutput), "three_Encrypted.txt");
    // A later drop on the list adds to it.
    WriteFile(dir.File("four"), {'d'});
    DropFiles(*form, CentreOf(*form, form->lstFiles), {QString::fromStdString(dir.File("four"))});
    EXPECT_EQ(form->lstFiles->RowCount(), 4);

    // Cleared, the window is the one for a single file again, and a dropped file is its input.
    ClickButton(form->btnClearList);
    EXPECT_FALSE(form->ManyFiles());
    EXPECT_TRUE(form->grpInput->Visible());
    EXPECT_FALSE(form->grpFiles->Visible());
    DropFiles(*form, CentreOf(*form, form->boxInputFile), {QString::fromStdString(dir.File("four"))});
    EXPECT_FALSE(form->ManyFiles());
    EXPECT_EQ(form->boxInputFile->Text(), dir.File("four"));
}

// ---- Cancel ----

TEST_F(ManyFilesTest, CancelStopsTheJobKeepsTheTargetAndTheWindow) {
    WriteFile(dir.File("big"), RandomBytes(3 * kChunk, 5));
    WriteFile(dir.File("big.enc"), {'k', 'e', 'e', 'p'});
    form->boxInputFile->SetText(dir.File("big"));
    form->boxOutputFile->SetText(dir.File("big.enc"));
    TypePassphrase("pw");
    EXPECT_FALSE(form->btnCancel->Visible());
    PauseInFilesOf(0);
    UiTestSeam::QueueMessageAnswer(mrYes);  // replace big.enc
    form->SetActiveControl(form->boxConfirmPassphrase);
    ClickButton(form->btnEncrypt);
    ASSERT_TRUE(WaitUntil([&] { return paused.load(); }));
    EXPECT_TRUE(form->btnCancel->Visible());
    EXPECT_EQ(form->ActiveControl(), form->btnCancel) << "the keyboard goes to Cancel, not to Quit";
    ClickButton(form->btnCancel);
    WaitForJob();
    auto messages = UiTestSeam::TakeMessages();
    ASSERT_EQ(messages.size(), 1u) << "nothing but the question before";
    EXPECT_EQ(messages[0].Text, "Output file already exists. Overwrite?");
    EXPECT_EQ(ReadFile(dir.File("big.enc")), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(NoTemporaryIn(dir.Path()));
    EXPECT_TRUE(form->Visible());
    EXPECT_FALSE(form->btnCancel->Visible());
    EXPECT_EQ(form->ActiveControl(), form->boxConfirmPassphrase);
    EXPECT_TRUE(form->btnEncrypt->Enabled());

    // The next job runs to its end: the cancel was for the one before.
    release = true;
    UiTestSeam::QueueMessageAnswer(mrYes);
    ClickButton(form->btnEncrypt);
    WaitForJob();
    messages = UiTestSeam::TakeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].Text, "File encrypted");
}

TEST_F(ManyFilesTest, EscapeStopsTheListAfterTheFilesDone) {
    WriteFile(dir.File("1-small"), {'s'});
    WriteFile(dir.File("2-big"), RandomBytes(3 * kChunk, 6));
    WriteFile(dir.File("3-small"), {'s'});
    form->TakeFiles({dir.File("1-small"), dir.File("2-big"), dir.File("3-small")}, std::nullopt);
    TypePassphrase("pw");
    PauseInFilesOf(kChunk);
    ClickButton(form->btnEncrypt);
    ASSERT_TRUE(WaitUntil([&] { return paused.load(); }));
    QTest::keyClick(form->Widget(), Qt::Key_Escape);
    WaitForJob();
    EXPECT_TRUE(UiTestSeam::TakeMessages().empty()) << "a cancelled list reports in its rows";
    EXPECT_EQ(States(), (std::vector<State>{State::Done, State::Cancelled, State::Cancelled}));
    EXPECT_EQ(form->lstFiles->Cell(2, TfrmMain::colResult), "not started");
    EXPECT_TRUE(FileExists(dir.File("1-small_Encrypted")));
    EXPECT_FALSE(FileExists(dir.File("2-big_Encrypted")));
    EXPECT_FALSE(FileExists(dir.File("3-small_Encrypted")));
    EXPECT_TRUE(NoTemporaryIn(dir.Path()));
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(form->btnEncrypt->Enabled());
}

// ---- the window follows the file ----

TEST_F(ManyFilesTest, ANewInputDecidesTheDirectionAnew) {
    WriteFile(dir.File("first.txt"), {'1'});
    WriteFile(dir.File("second_Encrypted.txt"), {'2'});
    const std::string first = dir.File("first.txt");
    SetProgramCommandLine({first, "/encrypt", {first, "/encrypt"}});
    form = std::make_unique<TfrmMain>();
    SetProgramCommandLine({});
    form->AskAboutWeakPassphrase = false;
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    EXPECT_EQ(form->dblInputFileSize->Caption(), "1 bytes");
    TypeInto(form->boxPassphrase, "pw");
    EXPECT_EQ(::States(*form), (ButtonStates{false, false})) << "encrypting waits for the confirmation";

    // Typed and left: the preselected direction was for the other file.
    EnterAndLeave(*form, form->boxInputFile, dir.File("second_Encrypted.txt"));
    EXPECT_FALSE(form->bEnc);
    EXPECT_FALSE(form->bDec);
    EXPECT_EQ(::States(*form), (ButtonStates{false, true})) << "Decrypt is offered for the new file";
    EXPECT_EQ(form->dblInputFileSize->Caption(), "1 bytes");
}

TEST_F(ManyFilesTest, BrowseProposesTheOutputNameByTheNamingRule) {
    WriteFile(dir.File("Report.PDF"), {'r'});
    form->boxInputFile->SetText(dir.File("Report.PDF"));
    UiTestSeam::QueueFileDialogAnswer(std::nullopt);
    ClickButton(form->btnOutputBrowse);
    auto dialogs = UiTestSeam::TakeFileDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].Save);
    EXPECT_EQ(dialogs[0].ProposedName, dir.File("Report_Encrypted.pdf"));
    EXPECT_EQ(form->boxOutputFile->Text(), "") << "cancelled: nothing changes";

    // A name already in the box is what the dialog proposes.
    form->boxOutputFile->SetText("kept.bin");
    UiTestSeam::QueueFileDialogAnswer(std::nullopt);
    ClickButton(form->btnOutputBrowse);
    dialogs = UiTestSeam::TakeFileDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].ProposedName, dir.File("kept.bin"));
}

// ---- choices kept between runs ----

TEST_F(ManyFilesTest, ChoicesAreKeptAcrossARestart) {
    const int cipher = form->cbxCipher->Count() - 1, hash = form->cbxHash->Count() - 1;
    ASSERT_GT(cipher, 0);
    const std::string cipherName = form->cbxCipher->ItemText(cipher), hashName = form->cbxHash->ItemText(hash);
    ChooseItem(form->cbxCipher, cipher);
    ChooseItem(form->cbxHash, hash);
    const std::string keySize = form->dblKeySize->Caption();
    form.reset();
    const fs::path file = fs::path(std::getenv("XDG_CONFIG_HOME")) / "lockvane/lockvane.conf";
    EXPECT_TRUE(fs::exists(file)) << file;

    form = std::make_unique<TfrmMain>();
    EXPECT_EQ(form->cbxCipher->ItemText(form->cbxCipher->ItemIndex()), cipherName);
    EXPECT_EQ(form->cbxHash->ItemText(form->cbxHash->ItemIndex()), hashName);
    EXPECT_EQ(form->dblKeySize->Caption(), keySize);

    // A kept name that no list holds leaves the default.
    WriteSetting("Choices/Cipher", "No Such Cipher");
    form = std::make_unique<TfrmMain>();
    EXPECT_EQ(form->cbxCipher->ItemIndex(), 0);
    EXPECT_EQ(form->cbxHash->ItemText(form->cbxHash->ItemIndex()), hashName);
}

// ---- the passphrase's strength ----

TEST_F(ManyFilesTest, TheStrengthOfAPassphraseIsShownWhileEncrypting) {
    const struct {
        const char* Passphrase;
        const char* Word;  // null: nothing shown
    } cases[] = {
        {"", nullptr},
        {"secret", "weak"},
        {"aaaaaaaaaaaaaaaaaaaa", "weak"},
        {"Tr0ub4dor&3", "fair"},
        {"correct horse battery staple", "good"},
        {"Tq8#vLz2!mW9pX4kR7", "strong"},
        {"Z\xC3\xBCrich \xE6\x9D\xB1\xE4\xBA\xAC", "strength not known for this text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Passphrase);
        form->boxPassphrase->SetText(c.Passphrase);
        EXPECT_EQ(form->lblStrength->Visible(), c.Word != nullptr);
        EXPECT_EQ(form->barStrength->Visible(), c.Word != nullptr);
        if (c.Word) {
            EXPECT_EQ(form->lblStrength->Caption(), c.Word);
        }
    }
    // Decrypting: the passphrase is whatever it was.
    form->bDec = true;
    form->boxPassphrase->SetText("secret");
    EXPECT_FALSE(form->lblStrength->Visible());
}

TEST_F(ManyFilesTest, AWeakPassphraseIsAskedAboutOnceDefaultNo) {
    form->AskAboutWeakPassphrase = true;
    WriteFile(dir.File("in"), {'i'});
    form->boxInputFile->SetText(dir.File("in"));
    form->boxOutputFile->SetText(dir.File("out"));
    TypePassphrase("secret");
    UiTestSeam::QueueMessageAnswer(mrNo);
    ClickButton(form->btnEncrypt);
    auto messages = UiTestSeam::TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "This passphrase is weak: it could be guessed.\nEncrypt with it anyway?");
    EXPECT_EQ(messages[0].Default, mrNo);
    EXPECT_FALSE(form->JobInFlight());
    EXPECT_FALSE(FileExists(dir.File("out")));

    UiTestSeam::QueueMessageAnswer(mrYes);
    ClickButton(form->btnEncrypt);
    WaitForJob();
    messages = UiTestSeam::TakeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].Text, "File encrypted");

    // A job that succeeded empties both boxes, and the Yes went with them: the weak passphrase
    // typed again is asked about again; a strong one never is.
    EXPECT_EQ(form->boxPassphrase->Text(), "");
    fs::remove(dir.File("out"));
    TypePassphrase("secret");
    UiTestSeam::QueueMessageAnswer(mrYes);
    ClickButton(form->btnEncrypt);
    WaitForJob();
    messages = UiTestSeam::TakeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Text, "This passphrase is weak: it could be guessed.\nEncrypt with it anyway?");
    EXPECT_EQ(messages[1].Text, "File encrypted");
    fs::remove(dir.File("out"));
    TypePassphrase("Tq8#vLz2!mW9pX4kR7");
    ClickButton(form->btnEncrypt);
    WaitForJob();
    messages = UiTestSeam::TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "File encrypted");
}

// ---- one window for many starts ----

// The real program started while this window listens: it hands its files over and ends, and
// the window lists them with the direction of the verb.
TEST_F(ManyFilesTest, ASecondStartHandsItsFilesToTheOpenWindow) {
    const std::string runtime = dir.File("runtime");
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    for (const char* name : {"p.txt", "q.txt", "r.txt"})
        WriteFile(dir.File(name), {'f'});
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = oldRuntime ? oldRuntime : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    {
        TSingleInstance instance;
        instance.OnHandOver = [this](const THandOver& r) {
            form->TakeCommandLine(r.Arguments, r.WorkingFolder, r.ActivationToken);
        };
        EXPECT_FALSE(instance.HandOverOrListen({}));
        ASSERT_TRUE(instance.Listening());
        struct stat st {};
        ASSERT_EQ(::stat((runtime + "/lockvane").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << "the socket's folder is private";

        // Relative names are taken from the folder the second start ran in.
        const fs::path cwd = fs::current_path();
        fs::current_path(dir.Path());
        const pid_t pid =
            StartProcess({LOCKVANE_WINDOW_PROGRAM, "p.txt", dir.File("q.txt"), "r.txt", "/decrypt"}, "/dev/null");
        fs::current_path(cwd);
        ASSERT_TRUE(WaitUntil([&] { return form->ManyFiles(); }, 30000));
        int status = -1;
        ASSERT_TRUE(WaitUntil(
            [&] {
                int s = 0;
                if (::waitpid(pid, &s, WNOHANG) != pid)
                    return false;
                status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
                return true;
            },
            30000));
        EXPECT_EQ(status, 0) << "the second start ends once the window has its files";
        ASSERT_EQ(form->ListFiles().size(), 3u);
        EXPECT_EQ(form->ListFiles()[0].Input, dir.File("p.txt"));
        EXPECT_EQ(form->ListFiles()[2].Input, dir.File("r.txt"));
        EXPECT_EQ(form->ListFiles()[0].Output, dir.File("p_Decrypted.txt"));
        EXPECT_TRUE(form->bDec);
    }
    // Nobody listens any more: the socket is gone with the instance.
    EXPECT_FALSE(fs::exists(runtime + "/lockvane/instance"));
    if (oldRuntime)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// A folder for the socket that belongs to someone else turns the hand-over off.
TEST(SingleInstanceFolder, RefusesAFolderOfAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to give a folder away";
    TempDir runtime;
    const std::string folder = runtime.File("lockvane");
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    std::string problem;
    EXPECT_EQ(TSingleInstance::Folder(problem), "");
    EXPECT_NE(problem.find("another user"), std::string::npos) << problem;
    TSingleInstance instance;
    EXPECT_FALSE(instance.HandOverOrListen({}));
    EXPECT_FALSE(instance.Listening());
    // A link in its place is not followed either.
    fs::remove(folder);
    fs::create_directory(runtime.File("elsewhere"));
    fs::create_directory_symlink(runtime.File("elsewhere"), folder);
    EXPECT_EQ(TSingleInstance::Folder(problem), "");
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
