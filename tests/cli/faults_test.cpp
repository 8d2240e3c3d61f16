// SPDX-License-Identifier: GPL-3.0-or-later
// lockvane-cli when the system misbehaves or the user interrupts: system calls interrupted or
// failing (through a preloaded library), Ctrl-C on a pipeline whose producer stalls or dies,
// a named pipe without a reader, another user's link in a shared sticky folder, and inputs that
// are not regular files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal.h"

namespace {

const std::string kCli = LOCKVANE_CLI_PATH;

ProcessResult Cli(const std::vector<std::string>& args, const ProcessOptions& o = {}) {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, o);
}

std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().find(".lockvane-partial.") != std::string::npos)
            found.push_back(e.path().string());
    return found;
}

class CliFaults : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(pw, {'s', 'e', 'c', 'r', 'e', 't', '\n'});
        plain = RandomBytes(100000, 3);
        WriteFile(dir.File("plain"), plain);
        WriteFile(dir.File("out"), old);
    }
    std::vector<std::string> Encrypt(const std::string& in, const std::string& out) {
        return {"encrypt", "-f", "-c", "rijndael", "-H", "sha256", "-p", pw, in, out};
    }
    // The output decrypts back to the plaintext.
    void ExpectDecryptsBack(const std::string& enc) {
        const ProcessResult r =
            Cli({"decrypt", "--anyway", "-c", "rijndael", "-H", "sha256", "-p", pw, enc, dir.File("back")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(ReadFile(dir.File("back")) == plain);
        unlink(dir.File("back").c_str());
    }
    // Under the address sanitizer the preloaded library comes before its runtime, which it must be
    // told to accept; the suite's own sanitizer options stay.
    static std::string AsanOptions() {
        const char* own = std::getenv("ASAN_OPTIONS");
        return std::string("ASAN_OPTIONS=") + (own && *own ? std::string(own) + ":" : "") + "verify_asan_link_order=0";
    }
    ProcessOptions WithFaults(const std::string& faults) {
        ProcessOptions o;
        o.env = {"LD_PRELOAD=" + std::string(LOCKVANE_FAULT_SHIM), "LOCKVANE_FAULTS=" + faults,
                 "LOCKVANE_FAULT_LOG=" + log, AsanOptions()};
        return o;
    }
    std::string Log() { return FileExists(log) ? Text(ReadFile(log)) : ""; }

    TempDir dir;
    const std::string pw = dir.File("pw");
    const std::string log = dir.File("fault.log");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    std::vector<uint8_t> plain;
};

// An interrupted open, fsync or rename is made again; a failing close of the temporary or fsync
// of the folder is a failure, reported, and leaves no temporary.
TEST_F(CliFaults, InterruptedCallsAreRetriedAndCloseOrFolderFlushFailuresAreReported) {
    struct Case {
        const char* faults;
        int status;
        const char* message;  // in stderr when the job fails
        bool replaced;        // the target holds the new output afterwards
    } cases[] = {
        {"open-partial=EINTR", 0, "", true},
        {"fsync=EINTR", 0, "", true},
        {"rename=EINTR", 0, "", true},
        {"close-partial=EIO", 1, "Input/output error", false},
        {"fsync-dir=EIO", 1, "folder could not be flushed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        WriteFile(dir.File("out"), old);
        unlink(log.c_str());
        const ProcessResult r = Cli(Encrypt(dir.File("plain"), dir.File("out")), WithFaults(c.faults));
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::string name = std::string(c.faults).substr(0, std::string(c.faults).find('='));
        EXPECT_NE(Log().find("fault " + name), std::string::npos) << "the fault was not injected: " << Log();
        if (c.status != 0) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("out"), std::string::npos) << r.err;
        }
        if (c.replaced)
            ExpectDecryptsBack(dir.File("out"));
        else
            EXPECT_EQ(ReadFile(dir.File("out")), old);
        EXPECT_TRUE(Temporaries(dir.Path()).empty());
    }
}

// The temporary is private when it is flushed to disk (a crash then leaves nobody else a
// readable copy); the output gets its final mode only afterwards.
TEST_F(CliFaults, TheTemporaryIsPrivateWhenItIsFlushed) {
    const mode_t saved = umask(022);
    unlink(dir.File("out").c_str());
    const ProcessResult r = Cli(Encrypt(dir.File("plain"), dir.File("out")), WithFaults(""));
    umask(saved);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Log(), "fsync 600\n");
    struct stat st {};
    ASSERT_EQ(stat(dir.File("out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A producer that ends, or stalls, for 3 s in the middle of the data; SIGINT or SIGTERM goes
// to the whole process group as the terminal (or a logout) sends it.
struct TPipeline {
    pid_t producer = -1;
    pid_t cli = -1;
};

TPipeline StartPipeline(const std::vector<uint8_t>& data, bool producerIgnoresSignals,
                        const std::vector<std::string>& cliArgs, const std::string& errFile) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    TPipeline p;
    p.producer = fork();
    if (p.producer == 0) {
        setpgid(0, 0);
        if (producerIgnoresSignals) {
            signal(SIGINT, SIG_IGN);
            signal(SIGTERM, SIG_IGN);
        }
        close(fds[0]);
        const size_t half = data.size() / 2;
        if (write(fds[1], data.data(), half) != static_cast<ssize_t>(half))
            _exit(1);
        sleep(3);
        if (write(fds[1], data.data() + half, data.size() - half) < 0)
            _exit(1);
        _exit(0);
    }
    setpgid(p.producer, p.producer);
    p.cli = fork();
    if (p.cli == 0) {
        setpgid(0, p.producer);
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<std::string> all = {kCli};
        all.insert(all.end(), cliArgs.begin(), cliArgs.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(kCli.c_str(), argv.data());
        _exit(127);
    }
    setpgid(p.cli, p.producer);
    close(fds[0]);
    close(fds[1]);
    return p;
}

int StatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

TEST_F(CliFaults, CtrlCOnAPipelineWhoseProducerDiesOrStallsKeepsTheOldOutputAndExits130) {
    const std::vector<uint8_t> data = RandomBytes(6 << 20, 4);
    for (const bool stalls : {false, true}) {
        for (const int sig : {SIGINT, SIGTERM}) {
            for (const char* verb : {"encrypt", "decrypt"}) {
                SCOPED_TRACE(std::string(verb) + (stalls ? " stalled " : " dying ") + strsignal(sig));
                WriteFile(dir.File("backup"), old);
                std::vector<std::string> args = {verb, "-f", "-c", "rijndael", "-p", pw, "-", dir.File("backup")};
                if (std::string(verb) == "decrypt")
                    args.push_back("--anyway");  // the data is random bytes
                const TPipeline p = StartPipeline(data, stalls, args, dir.File("err"));
                ASSERT_GT(p.cli, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
                const auto sent = std::chrono::steady_clock::now();
                kill(-p.producer, sig);
                int raw = 0;
                ASSERT_EQ(waitpid(p.cli, &raw, 0), p.cli);
                const auto took = std::chrono::steady_clock::now() - sent;
                kill(p.producer, SIGKILL);
                waitpid(p.producer, nullptr, 0);
                EXPECT_EQ(StatusOf(raw), 128 + sig) << Text(ReadFile(dir.File("err")));
                // The stalled producer would have gone on 3 s after the first half.
                EXPECT_LT(took, std::chrono::milliseconds(2000));
                EXPECT_EQ(ReadFile(dir.File("backup")), old);
                EXPECT_TRUE(Temporaries(dir.Path()).empty());
            }
        }
    }
}

// Opening a named pipe for writing waits for a reader; Ctrl-C there is a stop like any other.
TEST_F(CliFaults, CtrlCWhileANamedPipeWaitsForAReaderExits130) {
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const pid_t pid = StartProcess({kCli, "encrypt", "-p", pw, dir.File("plain"), dir.File("fifo")}, dir.File("err"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(pid, SIGINT);
    EXPECT_EQ(WaitProcess(pid), 130) << Text(ReadFile(dir.File("err")));
    EXPECT_EQ(Text(ReadFile(dir.File("err"))).find("Interrupted system call"), std::string::npos);
}

// The kernel's protected-symlinks rule: a link in a sticky folder everybody may write, owned by
// neither the folder's owner nor the user, is not followed. Giving the link to another user
// needs root; the folder belongs to the user running the test, the link to "nobody".
TEST_F(CliFaults, AnotherUsersLinkInASharedStickyFolderIsRefused) {
    const struct passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs root and a user 'nobody' to own the link";
    const std::string shared = dir.File("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    WriteFile(dir.File("victim"), old);
    const std::string link = shared + "/x.enc";
    ASSERT_EQ(symlink(dir.File("victim").c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);

    ProcessResult r = Cli(Encrypt(dir.File("plain"), link));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("symbolic link owned by another user"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir.File("victim")), old);
    EXPECT_TRUE(Temporaries(shared).empty());

    // The same link of one's own, or in a folder that is not sticky, is followed as before.
    ASSERT_EQ(lchown(link.c_str(), geteuid(), getegid()), 0);
    r = Cli(Encrypt(dir.File("plain"), link));
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectDecryptsBack(dir.File("victim"));
    WriteFile(dir.File("victim"), old);
    ASSERT_EQ(lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    r = Cli(Encrypt(dir.File("plain"), link));
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectDecryptsBack(dir.File("victim"));
}

// identify reads a regular file only, as decrypt does: a named pipe would wait for ever and a
// device never ends.
TEST_F(CliFaults, IdentifyRefusesInputsThatAreNotRegularFiles) {
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    for (const std::string& input : {dir.File("fifo"), std::string("/dev/zero"), dir.Path()}) {
        SCOPED_TRACE(input);
        const ProcessResult r = Cli({"identify", "-p", pw, input});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.find("not a regular file") != std::string::npos ||
                    r.err.find("is a folder") != std::string::npos)
            << r.err;
    }
}

// cipher takes its key as the passphrase is taken: from a file, a descriptor or the terminal
// without echo; -k still works, with a warning that the command line is public.
TEST_F(CliFaults, CipherTakesTheKeyFromAFileADescriptorOrTheTerminal) {
    const std::string key = "000102030405060708090a0b0c0d0e0f";
    WriteFile(dir.File("key"), std::vector<uint8_t>(key.begin(), key.end()));
    const std::vector<std::string> base = {kCli, "cipher", "-c", "Rijndael", "--iv", key};
    auto run = [&](std::vector<std::string> extra, const ProcessOptions& o) {
        std::vector<std::string> argv = base;
        argv.insert(argv.end(), extra.begin(), extra.end());
        return RunProcess(argv, o);
    };
    const ProcessResult inline_ = run({"-k", key, dir.File("plain"), dir.File("k.out")}, {});
    ASSERT_EQ(inline_.status, 0) << inline_.err;
    EXPECT_NE(inline_.err.find("warning: -k puts the key on the command line"), std::string::npos) << inline_.err;
    const std::vector<uint8_t> expected = ReadFile(dir.File("k.out"));
    ASSERT_EQ(expected.size(), plain.size());

    ProcessResult r = run({"--key-file", dir.File("key"), dir.File("plain"), dir.File("f.out")}, {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(ReadFile(dir.File("f.out")) == expected);
    ProcessOptions fd;
    fd.fds = {{7, key + "\n"}};
    r = run({"--key-fd", "7", dir.File("plain"), dir.File("d.out")}, fd);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadFile(dir.File("d.out")) == expected);
    std::vector<std::string> argv = base;
    argv.insert(argv.end(), {dir.File("plain"), dir.File("t.out")});
    const TerminalResult t = RunInTerminal(argv, {{"Key (hex): ", key + "\n"}});
    EXPECT_EQ(t.status, 0) << t.screen;
    EXPECT_EQ(t.screen.find(key), std::string::npos) << "the key was echoed: " << t.screen;
    EXPECT_TRUE(ReadFile(dir.File("t.out")) == expected);

    EXPECT_EQ(run({"--key-file", dir.File("key"), "-k", key}, {}).status, 2);
}

// cipher reads named inputs as the file job does: a /proc file, whose size says 0, fails
// instead of giving an empty output, and a FIFO is refused; Ctrl-C while it reads a stalled pipe
// removes its temporary and exits 130.
TEST_F(CliFaults, CipherChecksItsInputAndStopsCleanly) {
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    WriteFile(dir.File("key"), {'0', '1', '0', '2'});
    for (const std::string& input : {std::string("/proc/self/status"), dir.File("fifo")}) {
        SCOPED_TRACE(input);
        const ProcessResult r =
            Cli({"cipher", "-c", "RC4", "--key-file", dir.File("key"), input, dir.File("proc.out")});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_FALSE(FileExists(dir.File("proc.out")));
        EXPECT_TRUE(Temporaries(dir.Path()).empty());
    }

    WriteFile(dir.File("out"), old);
    const TPipeline p = StartPipeline(RandomBytes(4 << 20, 5), false,
                                      {"cipher", "-f", "-c", "Serpent", "--key-file", dir.File("key"), "-",
                                       dir.File("out")},
                                      dir.File("err"));
    ASSERT_GT(p.cli, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    kill(-p.producer, SIGINT);
    int raw = 0;
    ASSERT_EQ(waitpid(p.cli, &raw, 0), p.cli);
    kill(p.producer, SIGKILL);
    waitpid(p.producer, nullptr, 0);
    EXPECT_EQ(StatusOf(raw), 130) << Text(ReadFile(dir.File("err")));
    EXPECT_EQ(ReadFile(dir.File("out")), old);
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
}

}  // namespace
