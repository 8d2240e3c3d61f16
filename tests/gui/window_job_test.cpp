// SPDX-License-Identifier: GPL-3.0-or-later
// Jobs started from the window: the checks before a job, the progress chain into the bar, the
// outcome messages, the controls during and after a job, and closing the window during a job.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProgressBar>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "job/FileJob.h"
#include "tests/gui/window_fixture.h"

namespace {

using UiTestSeam::ShownMessage;

// Every position the progress bar is given, and those given on the window thread.
class ProgressRecorder {
public:
    // The observer holds a pointer to this object, so the recorder has to outlive every report it
    // may receive; the destructor takes the observer out again. Reports can come from the job's
    // thread and from the window thread, which is why the lists are guarded by a lock.
    ProgressRecorder() {
        UiTestSeam::SetProgressObserver([this](const TProgressBar&, int position) {
            std::lock_guard<std::mutex> lock(fLock);
            fPositions.push_back(position);
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                fOnWindowThread.push_back(position);
            // The pause runs while fLock is held. Until it returns, Take blocks on any other
            // thread, and calling Take from inside the pause would deadlock. fPause itself is set
            // without the lock, so set it before the job starts.
            if (fPause)
                fPause(position);
        });
    }
    ~ProgressRecorder() { UiTestSeam::SetProgressObserver(nullptr); }

    // Runs on the job's thread inside every report, before the bar is updated.
    void PauseWith(std::function<void(int)> pause) { fPause = std::move(pause); }
    // Taking also empties the list, so a second call returns only the positions reported since the
    // first.
    std::vector<int> Take() {
        std::lock_guard<std::mutex> lock(fLock);
        return std::exchange(fPositions, {});
    }
    std::vector<int> TakeFromWindowThread() {
        std::lock_guard<std::mutex> lock(fLock);
        return std::exchange(fOnWindowThread, {});
    }

private:
    std::mutex fLock;
    std::vector<int> fPositions;
    std::vector<int> fOnWindowThread;
    std::function<void(int)> fPause;
};

class WindowJobTest : public WindowTest {
protected:
    // The passphrase goes into both boxes, so it counts as confirmed and both Encrypt and Decrypt
    // become available. Tests that need a differing confirmation overwrite the boxes afterwards.
    void Prepare(const std::string& input, const std::string& output, const std::string& passphrase = "secret") {
        form->boxInputFile->SetText(input);
        form->boxOutputFile->SetText(output);
        form->boxPassphrase->SetText(passphrase);
        form->boxConfirmPassphrase->SetText(passphrase);
    }

    TDCP_cipher* SelectedCipher() {
        return dynamic_cast<TDCP_cipher*>(form->cbxCipher->ItemObject(form->cbxCipher->ItemIndex()));
    }

    // This takes every waiting message, so the check at teardown finds none of them left. The size
    // is asserted first because messages[0] must exist for the lines after it. Leaving enter at
    // mrNone skips the check of the default button.
    void ExpectOneMessage(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          TModalResult enter = mrNone) {
        const auto messages = UiTestSeam::TakeMessages();
        ASSERT_EQ(messages.size(), 1u) << (messages.empty() ? "no message" : messages[0].Text);
        EXPECT_EQ(messages[0].Text, text);
        EXPECT_EQ(messages[0].Type, type);
        EXPECT_EQ(messages[0].Buttons, buttons);
        if (enter != mrNone) {
            EXPECT_EQ(messages[0].Default, enter) << "the button Enter presses";
        }
    }

    void ExpectInputsEnabled(bool enabled) {
        for (TControl* c : std::initializer_list<TControl*>{
                 form->boxInputFile, form->boxOutputFile, form->cbxCipher, form->cbxHash, form->boxPassphrase,
                 form->boxConfirmPassphrase, form->btnInputBrowse, form->btnOutputBrowse})
            EXPECT_EQ(c->Enabled(), enabled) << c->Name();
    }
};

// 8 MiB, the amount of input behind each progress report. Three chunks give 33, 67 and 100, that
// is 1/3, 2/3 and 3/3 rounded to the nearest percent.
constexpr size_t kChunk = 0x800000;

TEST_F(WindowJobTest, EncryptThenDecryptThroughTheButtons) {
    // Text, so that the decryption looks right and asks nothing.
    std::vector<uint8_t> plain;
    for (int line = 0; plain.size() < 3 * kChunk; ++line) {
        const std::string s = std::to_string(line) + " bottles of beer on the wall\n";
        plain.insert(plain.end(), s.begin(), s.end());
    }
    plain.resize(3 * kChunk);
    WriteFile(dir.File("plain.bin"), plain);
    ProgressRecorder progress;
    Prepare(dir.File("plain.bin"), dir.File("sealed.bin"), "correct horse");
    ASSERT_EQ(States(*form), (ButtonStates{true, true}));

    ClickButton(form->btnEncrypt);
    // Until the window thread runs the completion, the job owns the inputs.
    EXPECT_TRUE(form->JobInFlight());
    ExpectInputsEnabled(false);
    EXPECT_EQ(States(*form), (ButtonStates{false, false}));
    EXPECT_TRUE(form->btnClose->EffectivelyEnabled());
    WaitForJob();
    ExpectOneMessage("File encrypted", mtInformation, mbOK);
    // The job's positions come from its thread; the bar empties once the outcome is closed.
    EXPECT_EQ(progress.Take(), (std::vector<int>{33, 67, 100, 0}));
    EXPECT_EQ(progress.TakeFromWindowThread(), std::vector<int>{0});
    EXPECT_EQ(form->Progress->Position(), 0);
    ExpectInputsEnabled(true);
    // The passphrase does not outlive a job that succeeded: both boxes are empty, so nothing
    // runs until one is typed again.
    EXPECT_EQ(form->boxPassphrase->Text(), "");
    EXPECT_EQ(form->boxConfirmPassphrase->Text(), "");
    EXPECT_EQ(States(*form), (ButtonStates{false, false}));
    EXPECT_EQ(ReadFile(dir.File("plain.bin")), plain) << "the input is never modified";
    EXPECT_EQ(std::filesystem::file_size(dir.File("sealed.bin")), plain.size() + HeaderSize(*SelectedCipher()));

    Prepare(dir.File("sealed.bin"), dir.File("opened.bin"), "correct horse");
    ClickButton(form->btnDecrypt);
    WaitForJob();
    ExpectOneMessage("File Decrypted", mtInformation, mbOK);
    EXPECT_EQ(progress.Take(), (std::vector<int>{33, 67, 100, 0}));
    EXPECT_EQ(ReadFile(dir.File("opened.bin")), plain);
}

TEST_F(WindowJobTest, ASmallFileReportsOnceAndTheBarEmptiesAfterTheOutcome) {
    WriteFile(dir.File("small"), std::vector<uint8_t>(100, 's'));
    ProgressRecorder progress;
    Prepare(dir.File("small"), dir.File("small.enc"));
    ClickButton(form->btnEncrypt);
    WaitForJob();
    ExpectOneMessage("File encrypted", mtInformation, mbOK);
    EXPECT_EQ(progress.Take(), (std::vector<int>{100, 0}));
    // Gives an update still queued for the window thread the chance to run, so the check below
    // would notice a late 100 that refilled the bar.
    Pump(20);
    EXPECT_EQ(form->Progress->Position(), 0);
}

struct CheckRow {
    const char* Name;
    std::string Input;
    std::string Output;
    std::string Message;
};

// Each message is a fixed first line followed by the file-name helper's problem text with its
// first letter in upper case. The same-name rows show that the comparison comes after trimming and
// after a bare name is placed beside the input: with the input dir/in, both "in" and dir/in with
// two trailing spaces count as the same file.
TEST_F(WindowJobTest, ChecksBeforeAJobSayWhatIsWrong) {
    WriteFile(dir.File("in"), std::vector<uint8_t>(10, 'i'));
    std::filesystem::create_directory(dir.File("folder"));
    const std::string inputBad = "Input filename doesn't exists !\n";
    const std::string outputBad = "Output filename is not valid !\n";
    const std::string q = "'";
    const CheckRow rows[] = {
        {"missing input", dir.File("nothing"), dir.File("out"),
         inputBad + "There is no file " + q + dir.File("nothing") + q},
        {"empty input", "", dir.File("out"), inputBad + "No input file name was given"},
        {"folder as input", dir.File("folder"), dir.File("out"),
         inputBad + q + dir.File("folder") + q + " is a folder"},
        {"output in a missing folder", dir.File("in"), dir.File("missing/out"),
         outputBad + "The folder " + q + dir.File("missing/") + q + " does not exist"},
        {"relative output in a missing folder", dir.File("in"), "missing/out",
         outputBad + "The folder " + q + dir.File("missing/") + q + " does not exist"},
        {"output below a file", dir.File("in"), dir.File("in/out"),
         outputBad + q + dir.File("in") + q + " is not a folder"},
        {"control character in the output name", dir.File("in"), dir.File("out\x01"),
         outputBad + "The file name holds a control character"},
        {"empty output", dir.File("in"), "", outputBad + "No output file name was given"},
        {"same name", dir.File("in"), dir.File("in"), "Output filename: Please choose a different name"},
        {"same name once trimmed", dir.File("in"), dir.File("in") + "  ",
         "Output filename: Please choose a different name"},
        {"same name without its folder", dir.File("in"), "in", "Output filename: Please choose a different name"},
    };
    for (const CheckRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // The boxes are filled once per row, so the second button works with whatever the first
        // click left in them and must still give the same message.
        Prepare(row.Input, row.Output);
        for (TFlatButton* b : {form->btnEncrypt, form->btnDecrypt}) {
            ClickButton(b);
            EXPECT_FALSE(form->JobInFlight());
            ExpectOneMessage(row.Message, mtConfirmation, mbOK);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
}

TEST_F(WindowJobTest, AnOutputNameWithoutAFolderGoesBesideTheInput) {
    std::filesystem::create_directory(dir.File("docs"));
    WriteFile(dir.File("docs/notes.txt"), std::vector<uint8_t>(10, 'n'));
    Prepare(dir.File("docs/notes.txt"), "notes.enc");
    ClickButton(form->btnEncrypt);
    WaitForJob();
    ExpectOneMessage("File encrypted", mtInformation, mbOK);
    EXPECT_EQ(form->boxOutputFile->Text(), dir.File("docs/notes.enc")) << "the box shows the name used";
    EXPECT_EQ(std::filesystem::file_size(dir.File("docs/notes.enc")), 10 + HeaderSize(*SelectedCipher()));
}

TEST_F(WindowJobTest, AnExistingOutputIsOverwrittenOnlyOnYes) {
    WriteFile(dir.File("in"), std::vector<uint8_t>(10, 'i'));
    const std::vector<uint8_t> old(3, 'o');
    for (TModalResult answer : {mrNo, mrCancel}) {
        WriteFile(dir.File("out"), old);
        Prepare(dir.File("in"), dir.File("out"));
        // The answer has to be queued before the click, because the question is asked and answered
        // inside it.
        UiTestSeam::QueueMessageAnswer(answer);
        ClickButton(form->btnEncrypt);
        EXPECT_FALSE(form->JobInFlight());
        ExpectOneMessage("Output file already exists. Overwrite?", mtConfirmation, mbYesNoCancel, mrNo);
        EXPECT_EQ(ReadFile(dir.File("out")), old);
    }
    // The boxes still hold the names from the last round of the loop, so only the answer changes.
    // Two messages follow this time, the question and then the outcome, which is why
    // ExpectOneMessage can't be used.
    UiTestSeam::QueueMessageAnswer(mrYes);
    ClickButton(form->btnEncrypt);
    WaitForJob();
    const auto messages = UiTestSeam::TakeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Text, "Output file already exists. Overwrite?");
    EXPECT_EQ(messages[1].Text, "File encrypted");
    EXPECT_EQ(std::filesystem::file_size(dir.File("out")), 10 + HeaderSize(*SelectedCipher()));
}

// Text without a line break comes back whole, since find then returns npos and substr takes
// everything. Callers that require a second line have to check for the break themselves.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST_F(WindowJobTest, AFailedJobReportsTheGenericErrorFirst) {
    // Shorter than the salt: nothing to decrypt.
    WriteFile(dir.File("short"), std::vector<uint8_t>(3, 's'));
    Prepare(dir.File("short"), dir.File("short.out"));
    ClickButton(form->btnDecrypt);
    WaitForJob();
    auto messages = UiTestSeam::TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(FirstLine(messages[0].Text), "An error occurred while processing the file");
    EXPECT_NE(messages[0].Text.find("\n"), std::string::npos);
    EXPECT_NE(messages[0].Text.find("shorter than its header"), std::string::npos) << messages[0].Text;
    EXPECT_EQ(messages[0].Type, mtError);
    ExpectInputsEnabled(true);
    EXPECT_EQ(States(*form), (ButtonStates{true, true}));

    // An output name that is an existing folder passes the name check and fails in the job.
    std::filesystem::create_directory(dir.File("folder"));
    WriteFile(dir.File("in"), std::vector<uint8_t>(10, 'i'));
    Prepare(dir.File("in"), dir.File("folder"));
    ClickButton(form->btnEncrypt);
    WaitForJob();
    messages = UiTestSeam::TakeMessages();
    // The single message also shows that an existing folder raises no overwrite question, although
    // something of that name is there.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(FirstLine(messages[0].Text), "An error occurred while processing the file");
    EXPECT_NE(messages[0].Text.find("Is a directory"), std::string::npos) << messages[0].Text;
    EXPECT_EQ(ReadFile(dir.File("in")), std::vector<uint8_t>(10, 'i'));
}

// "Overwrite?" answered Yes allows the job to replace the target, but only a job that succeeds
// does: here every write beyond 1 MiB fails (a file-size limit), and the old content stays.
TEST_F(WindowJobTest, OverwriteYesThenAFailingJobKeepsTheOldTarget) {
    // The 3 MiB input is written before the limit is lowered, since the limit applies to every
    // file this process writes. It is three times the 1 MiB allowed, so the job's output is bound
    // to hit the limit.
    WriteFile(dir.File("in"), RandomBytes(3 << 20, 9));
    const std::vector<uint8_t> old(3, 'o');
    WriteFile(dir.File("out"), old);
    struct rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. With the signal ignored, the write that passes the
    // limit returns an error instead, and the job can report it.
    auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process can raise the
    // soft one again without special rights.
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Prepare(dir.File("in"), dir.File("out"));
    UiTestSeam::QueueMessageAnswer(mrYes);
    ClickButton(form->btnEncrypt);
    WaitForJob();
    // Limit and handler are restored before any assertion in this body can return early, or later
    // tests would run under the limit. A timeout in WaitForJob doesn't skip this, because its
    // ASSERT leaves only that function.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    const auto messages = UiTestSeam::TakeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Text, "Output file already exists. Overwrite?");
    EXPECT_EQ(messages[1].Text.rfind("An error occurred while processing the file", 0), 0u) << messages[1].Text;
    EXPECT_EQ(ReadFile(dir.File("out")), old);
    // The marker is part of the name of the temporary file a job writes to. A failed job must
    // leave none behind in the target's folder.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".lockvane-partial."), std::string::npos) << entry.path();
}

// Calls the outcome display directly, so no job is needed. The first argument tells encryption
// from decryption, the second success from failure, and the third marks a stopped job. The cause
// goes on a second line with its first letter in upper case; an empty cause adds no line at all.
// The stopped flag wins over the rest: even with a cause given, nothing is shown.
TEST_F(WindowJobTest, AFailureShowsItsCauseOnASecondLine) {
    form->ShowJobOutcome(true, false, false, "cannot create output file '/x/y': Permission denied");
    ExpectOneMessage("An error occurred while processing the file\nCannot create output file '/x/y': Permission denied",
                     mtError, mbOK);
    form->ShowJobOutcome(false, false, false, "");
    ExpectOneMessage("An error occurred while processing the file", mtError, mbOK);
    form->ShowJobOutcome(false, true, false, "");
    ExpectOneMessage("File Decrypted", mtInformation, mbOK);
    form->ShowJobOutcome(true, false, true, "stopped");
    EXPECT_TRUE(UiTestSeam::TakeMessages().empty()) << "a job stopped by closing the window reports nothing";
}

// Enter in either passphrase box runs Encrypt once the passphrase is confirmed, else Decrypt,
// and nothing while neither is enabled.
TEST_F(WindowJobTest, EnterInAPassphraseBoxRunsTheEnabledAction) {
    // Long enough to hold a header, so that decrypting it succeeds too, and too short to be
    // judged, so that decrypting it asks nothing.
    WriteFile(dir.File("in"), std::vector<uint8_t>(20, 'i'));
    struct Row {
        const char* Name;
        const char* Passphrase;
        const char* Confirmation;
        bool StartedToDecrypt;
        const char* Outcome;  // nullptr: nothing runs
    };
    const Row rows[] = {
        {"passphrase only", "pw", "", false, "File Decrypted"},
        {"confirmed", "pw", "pw", false, "File encrypted"},
        {"confirmation differs", "pw", "px", false, "File Decrypted"},
        {"confirmed, started to decrypt", "pw", "pw", true, "File Decrypted"},
        {"no passphrase", "", "", false, nullptr},
    };
    int n = 0;
    for (const Row& row : rows) {
        for (TEdit* box : {form->boxPassphrase, form->boxConfirmPassphrase}) {
            SCOPED_TRACE(std::string(row.Name) +
                         (box == form->boxPassphrase ? " / passphrase box" : " / confirmation"));
            form->bDec = row.StartedToDecrypt;
            Prepare(dir.File("in"), dir.File("out" + std::to_string(n++)));
            form->boxPassphrase->SetText(row.Passphrase);
            form->boxConfirmPassphrase->SetText(row.Confirmation);
            box->SetFocus();
            QTest::keyClick(box->Widget(), Qt::Key_Return);
            Pump();
            if (row.Outcome) {
                WaitForJob();
                ExpectOneMessage(row.Outcome, mtInformation, mbOK);
                EXPECT_EQ(form->ActiveControl(), box) << "the keyboard is back where Enter was pressed";
            } else {
                EXPECT_FALSE(form->JobInFlight());
                EXPECT_TRUE(UiTestSeam::TakeMessages().empty());
            }
        }
    }
    form->bDec = false;
}

TEST_F(WindowJobTest, ProgressOutsideZeroToHundredIsIgnored) {
    ProgressRecorder progress;
    // The values are reported from a second thread, as a job does. This thread handles no messages
    // while it waits in join, so Pourcentage must not wait for the window thread, or both would
    // hang.
    std::thread worker([&] {
        for (int v : {-1, 101, 40, 1000, 60})
            form->Pourcentage(nullptr, v);
    });
    worker.join();
    EXPECT_EQ(progress.Take(), (std::vector<int>{40, 60}));
    // The recorder sees 40 and 60 at once on the worker, but the bar itself catches up only when
    // the window thread handles its messages, hence the wait.
    ASSERT_TRUE(WaitUntil([&] { return form->Progress->Position() == 60; }));
}

// A job of three chunks that waits inside its first progress report until the window asks it
// to stop (or until released), so that a close lands in the middle of the job.
class CloseDuringJobTest : public WindowJobTest {
protected:
    void StartLongJob() {
        plain = RandomBytes(3 * kChunk, 11);
        WriteFile(dir.File("plain.bin"), plain);
        Prepare(dir.File("plain.bin"), dir.File("sealed.bin"));
        // The cipher is looked up here, on the window thread, and handed to the pause as a
        // pointer, so the job's thread never has to read the list.
        TDCP_cipher* cipher = SelectedCipher();
        recorder = std::make_unique<ProgressRecorder>();
        recorder->PauseWith([this, cipher](int) {
            reached = true;
            // The limit of 20 seconds keeps a failing test from hanging. It is shorter than
            // WaitUntil's default of 30 seconds, so a job nobody releases can still go on before
            // the wait at teardown gives up.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!cipher->CancelByCallingThread() && !release && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        ClickButton(form->btnEncrypt);
        // On return the job is held inside its 33 percent report with the recorder's lock taken.
        // Don't call Take until the job has been cancelled or released, or the window thread will
        // block there.
        ASSERT_TRUE(WaitUntil([&] { return reached.load(); }));
    }

    std::vector<uint8_t> plain;
    // Made after SetUp, which empties the seam.
    std::unique_ptr<ProgressRecorder> recorder;
    // Both flags are shared between the job's thread and the window thread, so they are atomic.
    // The job has to be over before they are destroyed; teardown, or the window's own destruction,
    // waits for that.
    std::atomic<bool> reached{false};
    std::atomic<bool> release{false};
};

TEST_F(CloseDuringJobTest, ConfirmedCloseCancelsRemovesTheOutputAndShowsNoSuccess) {
    StartLongJob();
    UiTestSeam::QueueMessageAnswer(mrYes);
    ClickButton(form->btnClose);  // returns once the job has stopped and the window has closed
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(gJobBusy);
    EXPECT_FALSE(form->JobInFlight());
    ExpectOneMessage("application is working ! Are you sure you want to quit ?", mtConfirmation, mbYesNo, mrNo);
    EXPECT_FALSE(std::filesystem::exists(dir.File("sealed.bin"))) << "the incomplete output is removed";
    EXPECT_EQ(ReadFile(dir.File("plain.bin")), plain);
    // There is no 67: the cancel is noticed before the second chunk is reported. The 0 is the bar
    // being emptied.
    EXPECT_EQ(recorder->Take(), (std::vector<int>{33, 0})) << "the engine stops after the chunk in progress";
    // With the window destroyed here, the Pump after it runs whatever is still queued, which must
    // not depend on the form any more. Teardown copes with the empty pointer and skips its wait.
    form.reset();
    Pump(20);
}

// Logout or shutdown sends SIGTERM: the job stops after its chunk without a question, its
// temporary goes, and the window closes.
TEST_F(CloseDuringJobTest, TerminationSignalCancelsTheJobAndClosesTheWindow) {
    StartLongJob();
    // Unhandled, SIGTERM would end the test process, so the window must have its own handling in
    // place. The window closes later, through the event loop, which is why the next line waits for
    // it.
    raise(SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return !form->Visible(); }));
    EXPECT_FALSE(gJobBusy);
    EXPECT_FALSE(form->JobInFlight());
    EXPECT_TRUE(UiTestSeam::TakeMessages().empty()) << "nothing is asked or reported";
    EXPECT_FALSE(std::filesystem::exists(dir.File("sealed.bin")));
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".lockvane-partial."), std::string::npos) << entry.path();
    EXPECT_EQ(ReadFile(dir.File("plain.bin")), plain);
    form.reset();
    Pump(20);
}

TEST_F(CloseDuringJobTest, CloseAnsweredNoLetsTheJobFinish) {
    StartLongJob();
    // A drop while the job runs does not touch its inputs.
    WriteFile(dir.File("other"), std::vector<uint8_t>(1, 'o'));
    DropFiles(*form, CentreOf(*form, form->boxInputFile), {QString::fromStdString(dir.File("other"))});
    EXPECT_EQ(form->boxInputFile->Text(), dir.File("plain.bin"));

    UiTestSeam::QueueMessageAnswer(mrNo);
    form->Close();
    EXPECT_TRUE(form->Visible());
    ExpectOneMessage("application is working ! Are you sure you want to quit ?", mtConfirmation, mbYesNo, mrNo);
    // The flag stays set, so the reports at 67 and 100 pass without a pause and the job runs to
    // its end.
    release = true;
    WaitForJob();
    ExpectOneMessage("File encrypted", mtInformation, mbOK);
    EXPECT_EQ(recorder->Take(), (std::vector<int>{33, 67, 100, 0}));
    EXPECT_EQ(std::filesystem::file_size(dir.File("sealed.bin")), plain.size() + HeaderSize(*SelectedCipher()));
}

TEST_F(CloseDuringJobTest, OneJobAtATime) {
    StartLongJob();
    ASSERT_TRUE(gJobBusy);
    TThreadTaf* current = gCurrentJob;
    // The buttons are disabled; their handlers and the start operations refuse as well.
    EXPECT_FALSE(form->btnEncrypt->EffectivelyEnabled());
    // The handlers are called directly, because a click on a disabled button would never reach
    // them and their own check would go untested.
    form->btnEncryptClick(form->btnEncrypt);
    form->btnDecryptClick(form->btnDecrypt);
    auto* hash = dynamic_cast<TDCP_hash*>(form->cbxHash->ItemObject(0));
    // Here a result of true goes with a refusal: gCurrentJob still points to the first job, no
    // message appears, and the file "other" is never created.
    EXPECT_TRUE(form->StartDecryption(dir.File("plain.bin"), dir.File("other"), SelectedCipher(), hash, u"x"));
    EXPECT_TRUE(form->StartEncryption(dir.File("plain.bin"), dir.File("other"), SelectedCipher(), hash, u"x"));
    EXPECT_EQ(gCurrentJob.load(), current);
    EXPECT_TRUE(UiTestSeam::TakeMessages().empty());
    release = true;
    WaitForJob();
    ExpectOneMessage("File encrypted", mtInformation, mbOK);
    EXPECT_FALSE(std::filesystem::exists(dir.File("other")));
}

TEST_F(CloseDuringJobTest, DestroyingTheWindowStopsTheJobFirst) {
    StartLongJob();
    // The job is still held in its first report and release is never set, so it is the destructor
    // that has to cancel it and wait for it to end. Any message shown on the way would fail the
    // test at teardown.
    form.reset();
    Pump(20);
    EXPECT_FALSE(gJobBusy);
    EXPECT_FALSE(std::filesystem::exists(dir.File("sealed.bin")));
}

}  // namespace
