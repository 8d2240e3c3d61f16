// SPDX-License-Identifier: GPL-3.0-or-later
// The job thread: runs the job on a worker, forwards progress, runs the completion through
// Synchronize, and clears the busy flag before the completion on success and after it on failure.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <unistd.h>

#include "app/ThreadTaf.h"
#include "crypto/cipher/rc4.h"
#include "crypto/hashes/md5.h"
#include "tests/support/temp_dir.h"

namespace {

// Stands in for the window so that a job can run to its end without a user interface. The test
// sets gJobBusy, starts a job from MakeJob and blocks in Wait until RestoreControls reports the
// end. The callbacks record what they were given under the mutex that Wait also takes, so the test
// reads finished values afterwards.
class FakeWindow : public TJobWindow {
public:
    void ShowJobOutcome(bool encrypt, bool success, bool cancelled, const std::string& /*reason*/) override {
        std::lock_guard<std::mutex> l(m);
        outcome = {encrypt, success, cancelled};
        // Sampled inside the callback, because by the time the test wakes the flag may have
        // changed.
        busyDuringCompletion = gJobBusy.load();
        ++shown;
    }
    void RestoreControls(bool enc, bool dec) override {
        std::lock_guard<std::mutex> l(m);
        restored = {enc, dec};
        // Setting done here relies on RestoreControls coming after ShowJobOutcome; in the other
        // order the test could read the outcome too early.
        done = true;
        cv.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> l(m);
        // The predicate covers a job that finishes before the wait begins. A timeout fails the
        // test instead of hanging it.
        ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return done; }));
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    int shown = 0;
    std::tuple<bool, bool, bool> outcome{};
    std::pair<bool, bool> restored{};
    bool busyDuringCompletion = false;
};

// The job holds plain pointers to the window, cipher and hash, so the caller's objects must
// outlive it.
TThreadTaf* MakeJob(FakeWindow& w, TDCP_cipher& c, TDCP_hash& h, bool encrypt, const std::string& in,
                    const std::string& out) {
    auto* job = new TThreadTaf();
    job->FreeOnTerminate = true;
    job->ModeEncrypt = encrypt;
    job->inputfile = in;
    job->outputfile = out;
    job->passphrase = u"secret";
    job->Cipher = &c;
    job->Hash = &h;
    job->Window = &w;
    // The two values differ so that swapped buttons would show up in the restored pair.
    job->btnEncrypWasEnabled = true;
    job->btnDecryptWasEnabled = false;
    return job;
}

TEST(ThreadTaf, SuccessClearsBusyBeforeTheCompletionAndForwardsProgress) {
    TempDir dir;
    WriteFile(dir.File("p"), RandomBytes(1000, 1));
    TDCP_rc4 rc4;
    TDCP_md5 md5;
    FakeWindow w;
    std::vector<int32_t> progress;
    const void* sender = nullptr;
    gJobBusy = true;
    TThreadTaf* job = MakeJob(w, rc4, md5, true, dir.File("p"), dir.File("e"));
    job->OnProgress = [&](const void* s, int32_t v) {
        sender = s;
        progress.push_back(v);
    };
    // Kept only for comparison: the job frees itself, so it must not be dereferenced once started.
    const void* jobAddress = job;
    job->Start();
    w.Wait();
    EXPECT_EQ(w.shown, 1);
    EXPECT_EQ(w.outcome, std::make_tuple(true, true, false));
    EXPECT_FALSE(w.busyDuringCompletion);
    EXPECT_EQ(w.restored, std::make_pair(true, false));
    EXPECT_EQ(progress, (std::vector<int32_t>{100}));
    EXPECT_EQ(sender, jobAddress) << "the job reports itself as the sender";
    EXPECT_EQ(ReadFile(dir.File("e")).size(), 1008u);
}

TEST(ThreadTaf, FailureRunsTheCompletionWhileStillBusy) {
    TempDir dir;
    TDCP_rc4 rc4;
    TDCP_md5 md5;
    FakeWindow w;
    gJobBusy = true;
    MakeJob(w, rc4, md5, false, dir.File("missing"), dir.File("out"))->Start();
    w.Wait();
    EXPECT_EQ(w.outcome, std::make_tuple(false, false, false));
    EXPECT_TRUE(w.busyDuringCompletion);
    // On failure the flag is cleared after the completion, so Wait can return first; this polls
    // for 1000 steps of 1 ms, about a second.
    for (int i = 0; i < 1000 && gJobBusy; ++i)
        usleep(1000);
    EXPECT_FALSE(gJobBusy.load());
}

}  // namespace
