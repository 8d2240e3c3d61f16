// SPDX-License-Identifier: GPL-3.0-or-later
// The job's output policy from the inside: permission to replace, files that appear or change
// while the job runs, symbolic links, the new file's mode, and components left burned whichever
// way the job ends.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <utility>

#include "crypto/cipher/rc4.h"
#include "crypto/hashes/md5.h"
#include "job/FileJob.h"
#include "job/OutputFile.h"
#include "tests/support/job_failure.h"
#include "tests/support/temp_dir.h"
#include "tests/support/toy_cipher.h"

namespace {

// Three bytes can't be mistaken for a job's result, which holds at least the 8-byte salt.
const std::vector<uint8_t> kOld = {'o', 'l', 'd'};

// Unlike a helper that permits replacing throughout, this one makes each test state its
// permission. The mode stays at its default, which encrypts.
TFileJobParams Params(const std::string& in, const std::string& out, bool replace) {
    TFileJobParams p;
    p.InputFile = in;
    p.OutputFile = out;
    p.Passphrase = u"pass";
    p.CodePage = "UTF-8";
    p.ReplaceExisting = replace;
    return p;
}

// Counts the entries whose name contains kPartialMarker, the mark of an unfinished output. A
// folder that can't be opened also gives 0, so the path passed in must exist for the result to
// mean anything.
size_t TemporaryCount(const std::string& folder) {
    size_t n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            n += std::string(e->d_name).find(kPartialMarker) != std::string::npos;
        closedir(d);
    }
    return n;
}

TEST(OutputPolicy, AnExistingTargetIsReplacedOnlyWithPermission) {
    TempDir dir;
    WriteFile(dir.File("p"), RandomBytes(1000, 1));
    WriteFile(dir.File("out"), kOld);
    TDCP_rc4 rc4;
    TDCP_md5 md5;
    std::string msg;
    EXPECT_EQ(FailureOf(Params(dir.File("p"), dir.File("out"), false), rc4, md5, &msg), TJobFailure::OutputExists);
    EXPECT_EQ(ReadFile(dir.File("out")), kOld);
    EXPECT_EQ(RunFileJob(Params(dir.File("p"), dir.File("out"), true), rc4, md5), TJobOutcome::Completed);
    EXPECT_EQ(ReadFile(dir.File("out")).size(), 1008u);
    EXPECT_EQ(TemporaryCount(dir.Path()), 0u);
}

TEST(OutputPolicy, AFileThatAppearsWhileTheJobRunsIsNotReplaced) {
    TempDir dir;
    // Exactly three chunks, so the first progress call comes at 33 percent and passes the test for
    // less than 50, while two chunks are still to come. The target is absent at the start, so only
    // a check made when the output is put in place can find it.
    WriteFile(dir.File("p"), RandomBytes(3 * 0x800000, 2));
    TDCP_rc4 rc4;
    TDCP_md5 md5;
    rc4.SetOnProgressEvent([&](const void*, int32_t pct) {
        if (pct < 50)
            WriteFile(dir.File("out"), kOld);  // someone else's file, created mid-job
    });
    std::string msg;
    EXPECT_EQ(FailureOf(Params(dir.File("p"), dir.File("out"), false), rc4, md5, &msg), TJobFailure::OutputExists);
    // The cause is the same as for a target that existed from the start; the wording is what tells
    // the two cases apart.
    EXPECT_NE(msg.find("appeared"), std::string::npos) << msg;
    EXPECT_EQ(ReadFile(dir.File("out")), kOld);
    EXPECT_EQ(TemporaryCount(dir.Path()), 0u);
}

TEST(OutputPolicy, AnInputThatShrinksWhileItIsReadFailsTheJob) {
    TempDir dir;
    WriteFile(dir.File("p"), RandomBytes(3 * 0x800000, 3));
    WriteFile(dir.File("out"), kOld);
    TDCP_rc4 rc4;
    TDCP_md5 md5;
    // Cuts the input to 1 MiB after the first 8 MiB chunk was read, so the next read starts beyond
    // the new end and gets no data.
    rc4.SetOnProgressEvent([&](const void*, int32_t) { truncate(dir.File("p").c_str(), 1 << 20); });
    std::string msg;
    EXPECT_EQ(FailureOf(Params(dir.File("p"), dir.File("out"), true), rc4, md5, &msg), TJobFailure::InputChanged);
    EXPECT_NE(msg.find("changed while it was read"), std::string::npos) << msg;
    // Replacing was allowed, yet the old content survives: the target is touched only once the new
    // output is complete.
    EXPECT_EQ(ReadFile(dir.File("out")), kOld);
    EXPECT_EQ(TemporaryCount(dir.Path()), 0u);
}

// A system file whose size says 0 but that holds text must not give a header-only "success".
TEST(OutputPolicy, AnInputLongerThanItsSizeFailsTheJob) {
    TempDir dir;
    TDCP_rc4 rc4;
    TDCP_md5 md5;
    std::string msg;
    EXPECT_EQ(FailureOf(Params("/proc/version", dir.File("out"), false), rc4, md5, &msg), TJobFailure::InputChanged);
    EXPECT_FALSE(FileExists(dir.File("out")));
    EXPECT_EQ(TemporaryCount(dir.Path()), 0u);
}

TEST(OutputPolicy, ASymbolicLinkAsOutputGetsItsTargetReplacedAndStaysALink) {
    TempDir dir;
    WriteFile(dir.File("p"), RandomBytes(100, 4));
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0700), 0);
    WriteFile(dir.File("sub/real"), kOld);
    ASSERT_EQ(symlink("sub/real", dir.File("link").c_str()), 0);      // relative to the link's folder
    ASSERT_EQ(symlink("sub/new", dir.File("dangling").c_str()), 0);   // names a file not there yet
    TDCP_rc4 rc4;
    TDCP_md5 md5;
    EXPECT_EQ(RunFileJob(Params(dir.File("p"), dir.File("link"), true), rc4, md5), TJobOutcome::Completed);
    EXPECT_EQ(ReadFile(dir.File("sub/real")).size(), 108u);
    // This passes without permission to replace because the link's target does not exist yet. The
    // link itself does not count as an existing output.
    EXPECT_EQ(RunFileJob(Params(dir.File("p"), dir.File("dangling"), false), rc4, md5), TJobOutcome::Completed);
    EXPECT_EQ(ReadFile(dir.File("sub/new")).size(), 108u);
    for (const char* name : {"link", "dangling"}) {
        struct stat st{};
        // lstat examines the link and not its target, so it would show a regular file if the
        // output had been renamed over the link.
        ASSERT_EQ(lstat(dir.File(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
    }
    // Looks in sub, the folder of the real targets, and not in the folder that holds the links.
    EXPECT_EQ(TemporaryCount(dir.Path() + "/sub"), 0u);
}

// The output's mode: a replaced target keeps its own (also one narrower than the umask allows,
// without set-user/set-group), a new decrypted file is never more readable than the encrypted
// one, a new encrypted file gets 0666 under the umask.
TEST(OutputPolicy, TheOutputsModeFollowsTheTargetOrTheInputOrTheUmask) {
    struct Case {
        const char* name;
        bool encrypt;
        mode_t inputMode;
        mode_t umaskValue;
        int targetMode;  // -1: no target before the job
        mode_t expected;
    } cases[] = {
        {"new encrypted file", true, 0600, 027, -1, 0640},
        {"new encrypted file, other umask", true, 0644, 002, -1, 0664},
        {"new decrypted file of a private input", false, 0600, 022, -1, 0600},
        {"new decrypted file, umask narrower", false, 0644, 077, -1, 0600},
        {"new decrypted file, group-readable input", false, 0640, 022, -1, 0640},
        {"replaced target keeps a narrow mode", true, 0644, 022, 0600, 0600},
        {"replaced target keeps a wide mode", false, 0600, 077, 0664, 0664},
        {"replaced target loses set-user", true, 0644, 022, 04755, 0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.File("p"), RandomBytes(100, 5));
        ASSERT_EQ(chmod(dir.File("p").c_str(), c.inputMode), 0);
        if (c.targetMode >= 0) {
            WriteFile(dir.File("out"), kOld);
            ASSERT_EQ(chmod(dir.File("out").c_str(), static_cast<mode_t>(c.targetMode)), 0);
        }
        const mode_t saved = umask(c.umaskValue);
        TDCP_rc4 rc4;
        TDCP_md5 md5;
        TFileJobParams p = Params(dir.File("p"), dir.File("out"), true);
        p.ModeEncrypt = c.encrypt;
        const TJobOutcome outcome = RunFileJob(std::move(p), rc4, md5);
        umask(saved);
        EXPECT_EQ(outcome, TJobOutcome::Completed);
        struct stat st{};
        ASSERT_EQ(stat(dir.File("out").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
}

// A replaced target keeps its owner and group where the process may set them (root may).
TEST(OutputPolicy, AReplacedTargetKeepsItsOwnerAndGroup) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    TempDir dir;
    WriteFile(dir.File("p"), RandomBytes(100, 5));
    WriteFile(dir.File("out"), kOld);
    ASSERT_EQ(chown(dir.File("out").c_str(), 65534, 65534), 0);
    TDCP_rc4 rc4;
    TDCP_md5 md5;
    EXPECT_EQ(RunFileJob(Params(dir.File("p"), dir.File("out"), true), rc4, md5), TJobOutcome::Completed);
    struct stat st{};
    ASSERT_EQ(stat(dir.File("out").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(ReadFile(dir.File("out")).size(), 108u);
}

// An input rewritten in place while the job reads it, at the same size, fails the job as one
// that grew does: its size says nothing, its modification and change times do.
TEST(OutputPolicy, AnInputRewrittenInPlaceAtTheSameSizeFailsTheJob) {
    TempDir dir;
    const std::vector<uint8_t> plain = RandomBytes(3 << 20, 7);
    for (bool encrypt : {true, false}) {
        SCOPED_TRACE(encrypt ? "encrypt" : "decrypt");
        WriteFile(dir.File("p"), plain);
        TDCP_rc4 rc4;
        TDCP_md5 md5;
        rc4.SetOnProgressEvent([&](const void*, int32_t) {
            // Past the time stamps' granularity, then the same bytes written over the start.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            const int fd = open(dir.File("p").c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(pwrite(fd, plain.data(), 4096, 0), 4096);
            close(fd);
        });
        TFileJobParams p = Params(dir.File("p"), dir.File("out"), false);
        p.ModeEncrypt = encrypt;
        std::string message;
        EXPECT_EQ(FailureOf(p, rc4, md5, &message), TJobFailure::InputChanged);
        EXPECT_NE(message.find("changed while it was read"), std::string::npos) << message;
        EXPECT_FALSE(FileExists(dir.File("out")));
    }
}

// However the job ends, nothing stays keyed: the cipher refuses to work and the hash to finish.
TEST(OutputPolicy, EveryWayOutLeavesTheCipherAndHashBurned) {
    TempDir dir;
    // Two chunks and 5 bytes leave work to do after the first progress call, so the cancel case
    // really stops midway.
    WriteFile(dir.File("p"), RandomBytes(2 * 0x800000 + 5, 6));
    struct Ending {
        const char* name;
        std::string output;
        bool cancel;
    } endings[] = {{"success", dir.File("ok"), false}, {"failure", "/dev/full", false}, {"cancel", dir.File("c"), true}};
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        toy::Toy128 cipher;
        TDCP_md5 md5;
        // The handler holds a reference to this iteration's cipher, which outlives the job run
        // below.
        if (e.cancel)
            cipher.SetOnProgressEvent([&](const void*, int32_t) { cipher.SetCancelByCallingThread(true); });
        try {
            RunFileJob(Params(dir.File("p"), e.output, true), cipher, md5);
        } catch (const EFileJob&) {
        }
        uint8_t block[16] = {};
        // Reading the IV needs a keyed block cipher, so the throw shows that the key state is
        // gone. The toy block cipher is used because RC4 has no IV to ask for.
        EXPECT_THROW(cipher.GetIV(block), EDCP_blockcipher);
        uint8_t digest[16];
        EXPECT_THROW(md5.Final(digest), EDCP_hash);
    }
}

}  // namespace
