// The job's output policy from the inside: permission to replace, files that appear or change
// while the job runs, symbolic links, the new file's mode, and components left burned whichever
// way the job ends.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "crypto/cipher/rc4.h"
#include "crypto/hashes/md5.h"
#include "job/FileJob.h"
#include "job/OutputFile.h"
#include "tests/support/job_failure.h"
#include "tests/support/temp_dir.h"
#include "tests/support/toy_cipher.h"

namespace {

const std::vector<uint8_t> kOld = {'o', 'l', 'd'};

TFileJobParams Params(const std::string& in, const std::string& out, bool replace) {
    TFileJobParams p;
    p.InputFile = in;
    p.OutputFile = out;
    p.Passphrase = u"pass";
    p.CodePage = "UTF-8";
    p.ReplaceExisting = replace;
    return p;
}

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
    WriteFile(dir.File("p"), RandomBytes(3 * 0x800000, 2));
    TDCP_rc4 rc4;
    TDCP_md5 md5;
    rc4.SetOnProgressEvent([&](const void*, int32_t pct) {
        if (pct < 50)
            WriteFile(dir.File("out"), kOld);  // someone else's file, created mid-job
    });
    std::string msg;
    EXPECT_EQ(FailureOf(Params(dir.File("p"), dir.File("out"), false), rc4, md5, &msg), TJobFailure::OutputExists);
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
    rc4.SetOnProgressEvent([&](const void*, int32_t) { truncate(dir.File("p").c_str(), 1 << 20); });
    std::string msg;
    EXPECT_EQ(FailureOf(Params(dir.File("p"), dir.File("out"), true), rc4, md5, &msg), TJobFailure::InputChanged);
    EXPECT_NE(msg.find("changed while it was read"), std::string::npos) << msg;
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
    EXPECT_EQ(RunFileJob(Params(dir.File("p"), dir.File("dangling"), false), rc4, md5), TJobOutcome::Completed);
    EXPECT_EQ(ReadFile(dir.File("sub/new")).size(), 108u);
    for (const char* name : {"link", "dangling"}) {
        struct stat st{};
        ASSERT_EQ(lstat(dir.File(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
    }
    EXPECT_EQ(TemporaryCount(dir.Path() + "/sub"), 0u);
}

TEST(OutputPolicy, TheNewFileGetsTheModeOfANewFileUnderTheUmask) {
    TempDir dir;
    WriteFile(dir.File("p"), RandomBytes(100, 5));
    WriteFile(dir.File("out"), kOld);
    ASSERT_EQ(chmod(dir.File("out").c_str(), 0600), 0);
    const mode_t saved = umask(027);
    TDCP_rc4 rc4;
    TDCP_md5 md5;
    EXPECT_EQ(RunFileJob(Params(dir.File("p"), dir.File("out"), true), rc4, md5), TJobOutcome::Completed);
    EXPECT_EQ(RunFileJob(Params(dir.File("p"), dir.File("new"), false), rc4, md5), TJobOutcome::Completed);
    umask(saved);
    for (const char* name : {"out", "new"}) {
        struct stat st{};
        ASSERT_EQ(stat(dir.File(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
    }
}

// However the job ends, nothing stays keyed: the cipher refuses to work and the hash to finish.
TEST(OutputPolicy, EveryWayOutLeavesTheCipherAndHashBurned) {
    TempDir dir;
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
        if (e.cancel)
            cipher.SetOnProgressEvent([&](const void*, int32_t) { cipher.SetCancelByCallingThread(true); });
        try {
            RunFileJob(Params(dir.File("p"), e.output, true), cipher, md5);
        } catch (const EFileJob&) {
        }
        uint8_t block[16] = {};
        EXPECT_THROW(cipher.GetIV(block), EDCP_blockcipher);
        uint8_t digest[16];
        EXPECT_THROW(md5.Final(digest), EDCP_hash);
    }
}

}  // namespace
