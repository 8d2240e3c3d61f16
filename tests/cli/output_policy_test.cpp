// SPDX-License-Identifier: GPL-3.0-or-later
// What lockvane-cli leaves behind when a job is stopped or fails: a table of faults, each
// checked on the input's bytes, the target and the folder afterwards. The target is either
// absent, or an existing file whose old content must survive anything but success.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

// Most tests put known content in the target, start an encryption as a child process, then stop it
// or make it fail. Afterwards they compare the target with its old content and search the folder
// for files carrying the temporary marker. Tests that interrupt a job first wait until it has
// written enough data, so that the signal lands in the middle of the work. The remaining tests
// cover devices and pipes as output, refusals before any work starts, and two jobs competing for
// one name.
const std::string kCli = LOCKVANE_CLI_PATH;
const std::vector<uint8_t> kOld = {'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'};

ProcessResult Cli(const std::vector<std::string>& args, const ProcessOptions& o = {}) {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, o);
}

std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Names in a folder that carry the marker of a job's temporary.
std::vector<std::string> Temporaries(const std::string& folder) {
    // A folder that cannot be opened gives an empty list, the same as a folder without
    // temporaries.
    std::vector<std::string> found;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).find(".lockvane-partial.") != std::string::npos)
                found.push_back(folder + "/" + e->d_name);
        closedir(d);
    }
    return found;
}

// Waits until a job's temporary in the folder holds more than one chunk (the job is well under
// way), or the process has ended.
bool WaitForTemporary(const std::string& folder, pid_t pid) {
    // Polls every 500 microseconds, 40000 times at most, so the sleeps add up to about 20 seconds
    // before it gives up.
    for (int i = 0; i < 40000; ++i) {
        for (const std::string& t : Temporaries(folder)) {
            struct stat st{};
            // The temporary may vanish between listing and stat; a failed stat just leads to the
            // next look.
            if (stat(t.c_str(), &st) == 0 && st.st_size > 0x800000)
                return true;
        }
        // With WNOHANG, 0 means the child is still running. Any other result ends the wait, and a
        // child found dead here has been reaped, so its status can no longer be collected. Callers
        // therefore stop the test when this returns false.
        if (waitpid(pid, nullptr, WNOHANG) != 0)
            return false;
        usleep(500);
    }
    return false;
}

// ftruncate extends the file without writing data, so a 1 GiB input takes almost no disk space and
// reads as zeros. The function returns void because the ASSERT macros need that.
void MakeSparse(const std::string& path, off_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

class OutputPolicy : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(dir.File("pw"), {'p', 'w', '\n'}); }
    // Returns a full command line including the program, ready for StartProcess; Cli() adds the
    // program itself and must not be given this.
    std::vector<std::string> Encrypt(const std::string& in, const std::string& out, bool force = false) {
        std::vector<std::string> a = {kCli, "encrypt", "-c", "rc4", "-H", "md5", "-p", dir.File("pw")};
        if (force)
            a.push_back("-f");
        a.push_back(in);
        a.push_back(out);
        return a;
    }
    TempDir dir;
};

struct SignalCase {
    int signal;
    // Also decides whether the job gets -f, since an existing target is refused without it.
    bool existingTarget;
};

class StoppedBySignal : public OutputPolicy, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(StoppedBySignal, RemovesOnlyTheTemporaryAndExitsWith128PlusTheSignal) {
    const SignalCase c = GetParam();
    // 1 GiB is 128 chunks of 8 MiB, so a signal sent soon after the first chunk finds the job with
    // most of its work ahead.
    MakeSparse(dir.File("big"), off_t{1} << 30);
    if (c.existingTarget)
        WriteFile(dir.File("out"), kOld);
    const pid_t pid = StartProcess(Encrypt(dir.File("big"), dir.File("out"), c.existingTarget), dir.File("err"));
    ASSERT_TRUE(WaitForTemporary(dir.Path(), pid)) << "the job never got under way";
    kill(pid, c.signal);
    // For example 130 for SIGINT (2) and 143 for SIGTERM (15). WaitProcess reports the same form
    // for a process killed outright, as the SIGKILL test shows, so it takes the cleanup and
    // message checks below to prove that the program handled the signal itself.
    EXPECT_EQ(WaitProcess(pid), 128 + c.signal);
    if (c.existingTarget)
        EXPECT_EQ(ReadFile(dir.File("out")), kOld);
    else
        EXPECT_FALSE(FileExists(dir.File("out")));
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
    EXPECT_NE(Text(ReadFile(dir.File("err"))).find("left as it was"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedBySignal,
                         ::testing::Values(SignalCase{SIGINT, false}, SignalCase{SIGINT, true},
                                           SignalCase{SIGTERM, false}, SignalCase{SIGTERM, true},
                                           SignalCase{SIGHUP, false}, SignalCase{SIGHUP, true}),
                         [](const auto& info) {
                             // sigabbrev_np gives the name without its prefix, so a case is called
                             // INT_NewTarget, for example; gtest accepts only letters, digits and
                             // underscores here.
                             return std::string(sigabbrev_np(info.param.signal)) +
                                    (info.param.existingTarget ? "_OverExistingTarget" : "_NewTarget");
                         });

TEST_F(OutputPolicy, KillNineLeavesTheTargetAndANamedTemporary) {
    MakeSparse(dir.File("big"), off_t{1} << 30);
    WriteFile(dir.File("out"), kOld);
    const pid_t pid = StartProcess(Encrypt(dir.File("big"), dir.File("out"), true), dir.File("err"));
    ASSERT_TRUE(WaitForTemporary(dir.Path(), pid));
    // SIGKILL cannot be caught, so no cleanup can run. The old target survives only because the
    // data was going to another file.
    kill(pid, SIGKILL);
    EXPECT_EQ(WaitProcess(pid), 128 + SIGKILL);
    EXPECT_EQ(ReadFile(dir.File("out")), kOld) << "nothing partial carries the output's name";
    const auto left = Temporaries(dir.Path());
    ASSERT_EQ(left.size(), 1u);
    // The temporary's name is the full output path with the marker added, which puts it in the
    // target's own folder.
    EXPECT_EQ(left[0].rfind(dir.File("out.lockvane-partial."), 0), 0u) << left[0];
    struct stat st{};
    ASSERT_EQ(stat(left[0].c_str(), &st), 0);
    // The mask keeps the group and other permission bits: 0600 gives 0, while 0644 would give 044
    // and fail.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "a temporary is private while it is written";
}

TEST_F(OutputPolicy, NamedPipeAsOutputSurvivesCtrlC) {
    MakeSparse(dir.File("big"), off_t{1} << 30);
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    std::atomic<int64_t> drained{0};
    // Opening a FIFO for writing blocks until a reader opens it, and a full pipe blocks the
    // writer, so something must drain it while the job runs. The loop ends when read returns 0,
    // after the last writer has closed, which is why the join comes after the process has ended.
    std::thread reader([&] {
        int fd = open(dir.File("fifo").c_str(), O_RDONLY);
        char buf[65536];
        ssize_t n;
        while ((n = read(fd, buf, sizeof(buf))) > 0)
            drained += n;
        close(fd);
    });
    const pid_t pid = StartProcess(Encrypt(dir.File("big"), dir.File("fifo"), true), dir.File("err"));
    // Three chunks, 24 MiB, must have come through the pipe before the signal is sent.
    while (drained < 3 * 0x800000 && waitpid(pid, nullptr, WNOHANG) == 0)
        usleep(1000);
    kill(pid, SIGINT);
    EXPECT_EQ(WaitProcess(pid), 130);
    reader.join();
    struct stat st{};
    ASSERT_EQ(lstat(dir.File("fifo").c_str(), &st), 0) << "the pipe itself is never removed";
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
}

TEST_F(OutputPolicy, DevNullIsWrittenInPlaceAndKept) {
    WriteFile(dir.File("p"), RandomBytes(5000, 1));
    auto r = Cli({"encrypt", "-c", "rc4", "-H", "md5", "-p", dir.File("pw"), "-f", dir.File("p"), "/dev/null"});
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st{};
    ASSERT_EQ(stat("/dev/null", &st), 0);
    // Renaming a temporary over the path would have left a regular file; a character device shows
    // that the node is still there.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Refusals made before anything is created: the target keeps its content, the folder gains
// nothing, the input is untouched.
TEST_F(OutputPolicy, RefusalsCreateNothing) {
    const auto plain = RandomBytes(4000, 7);
    WriteFile(dir.File("p"), plain);
    WriteFile(dir.File("empty-pw"), {});
    // The bytes FF and FE never occur in valid UTF-8, and the case using this file runs under a
    // UTF-8 locale.
    WriteFile(dir.File("bad-pw"), {0xFF, 0xFE, 'x', '\n'});
    // Nobody opens the other end, so a program that did a plain blocking open for reading would
    // hang here instead of refusing.
    ASSERT_EQ(mkfifo(dir.File("fifo-in").c_str(), 0600), 0);
    struct Case {
        std::string name;
        std::vector<std::string> args;
        ProcessOptions options;
        std::string message;
    };
    ProcessOptions emptyFd;
    emptyFd.fds = {{5, ""}};
    ProcessOptions unknownCodePage;
    unknownCodePage.env = {"LOCKVANE_CODEPAGE=NO-SUCH-CODEPAGE"};
    ProcessOptions utf8;
    utf8.env = {"LC_ALL=C.UTF-8"};
    const std::string out = dir.File("out");
    // Every case but the last passes -f, so its refusal cannot come from the existing output. The
    // last one leaves -f out because that is the refusal it tests.
    const Case cases[] = {
        {"empty passphrase file", {"encrypt", "-p", dir.File("empty-pw"), "-f", dir.File("p"), out}, {}, "empty"},
        {"empty passphrase fd", {"encrypt", "--passphrase-fd", "5", "-f", dir.File("p"), out}, emptyFd, "empty"},
        {"empty passphrase, decrypting", {"decrypt", "-p", dir.File("empty-pw"), "-f", dir.File("p"), out}, {}, "empty"},
        {"invalid passphrase bytes", {"encrypt", "-p", dir.File("bad-pw"), "-f", dir.File("p"), out}, utf8, "--codepage"},
        {"unknown code page", {"encrypt", "-p", dir.File("pw"), "-f", dir.File("p"), out}, unknownCodePage,
         "NO-SUCH-CODEPAGE"},
        {"FIFO as input", {"encrypt", "-p", dir.File("pw"), "-f", dir.File("fifo-in"), out}, {}, "not a regular file"},
        {"/dev/zero as input", {"encrypt", "-p", dir.File("pw"), "-f", "/dev/zero", out}, {}, "not a regular file"},
        {"folder as input", {"encrypt", "-p", dir.File("pw"), "-f", dir.Path(), out}, {}, "folder"},
        {"cipher over an existing output", {"cipher", "-c", "rc4", "-k", "0011", dir.File("p"), out}, {}, "exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh for each case, so one case's result cannot carry over into the next.
        WriteFile(out, kOld);
        auto r = Cli(c.args, c.options);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(out), kOld);
        EXPECT_TRUE(Temporaries(dir.Path()).empty());
        EXPECT_EQ(ReadFile(dir.File("p")), plain);
    }
    // The raw cipher replaces its output with -f.
    auto r = Cli({"cipher", "-c", "rc4", "-k", "0011", "-f", dir.File("p"), out});
    EXPECT_EQ(r.status, 0) << r.err;
    // The raw cipher adds no header: 4000 bytes in, 4000 bytes out.
    EXPECT_EQ(ReadFile(out).size(), plain.size());
}

// A write that fails part-way (a file-size limit, a full disk) fails the job, removes its
// temporary and leaves the old target as it was.
TEST_F(OutputPolicy, FileSizeLimitIsAnOrdinaryWriteError) {
    // 4 MiB is far beyond 200 blocks, whether the shell counts them as 512 bytes or 1 KiB.
    WriteFile(dir.File("p"), RandomBytes(4 << 20, 3));
    WriteFile(dir.File("out"), kOld);
    // The limit is set in a shell that then runs the program.
    auto r = RunProcess({"/bin/sh", "-c",
                         "ulimit -f 200; exec \"$0\" encrypt -c rc4 -H md5 -p \"$1\" -f \"$2\" \"$3\"", kCli,
                         dir.File("pw"), dir.File("p"), dir.File("out")});
    // Going over the limit raises SIGXFSZ, which by default kills the process. Status 1 with the
    // EFBIG text shows that the program outlived the signal and saw the failed write.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir.File("out")), kOld);
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
}

TEST_F(OutputPolicy, DiskFullMidFileKeepsTheExistingTarget) {
    const std::string mnt = dir.File("small");
    ASSERT_EQ(mkdir(mnt.c_str(), 0700), 0);
    // Mounting needs privileges that a test run may not have, so a failure skips the test.
    if (mount("lockvane-test", mnt.c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << strerror(errno) << ")";
    // Runs when the test body is left, also by a failed ASSERT, and so before the fixture's dir is
    // destroyed. MNT_DETACH unmounts even if something still uses the mount.
    struct Unmount {
        std::string m;
        ~Unmount() { umount2(m.c_str(), MNT_DETACH); }
    } unmount{mnt};
    // The old target takes 2 of the 4 MiB, so a 3 MiB job runs out of space after roughly 2 MiB.
    WriteFile(dir.File("p"), RandomBytes(3 << 20, 4));
    WriteFile(mnt + "/out", std::vector<uint8_t>(2 << 20, 0x55));  // leaves room for less than the job
    const auto old = ReadFile(mnt + "/out");
    auto r = Cli({"encrypt", "-c", "rc4", "-H", "md5", "-p", dir.File("pw"), "-f", dir.File("p"), mnt + "/out"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("No space left"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(mnt + "/out"), old);
    EXPECT_TRUE(Temporaries(mnt).empty());
}

// Two jobs writing one output at once: without -f exactly one wins and the other refuses; with
// -f both succeed and the output is one complete encryption, never a mix.
TEST_F(OutputPolicy, TwoJobsRacingOnOneOutputLeaveOneCompleteFile) {
    const auto a = RandomBytes(24 << 20, 5), b = RandomBytes(24 << 20, 6);
    WriteFile(dir.File("a"), a);
    WriteFile(dir.File("b"), b);
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "with -f" : "without -f");
        unlink(dir.File("out").c_str());
        const pid_t p1 = StartProcess(Encrypt(dir.File("a"), dir.File("out"), force), dir.File("err1"));
        const pid_t p2 = StartProcess(Encrypt(dir.File("b"), dir.File("out"), force), dir.File("err2"));
        const int s1 = WaitProcess(p1), s2 = WaitProcess(p2);
        if (force) {
            EXPECT_EQ(s1, 0);
            EXPECT_EQ(s2, 0);
        } else {
            EXPECT_EQ((s1 == 0) + (s2 == 0), 1) << s1 << " " << s2;
            EXPECT_EQ((s1 == 1) + (s2 == 1), 1) << s1 << " " << s2;
        }
        auto r = Cli({"decrypt", "--anyway", "-c", "rc4", "-H", "md5", "-p", dir.File("pw"), "-f", dir.File("out"),
                      dir.File("d")});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto d = ReadFile(dir.File("d"));
        EXPECT_TRUE(d == a || d == b) << "the output decrypts to one of the inputs";
        EXPECT_TRUE(Temporaries(dir.Path()).empty());
    }
}

}  // namespace
