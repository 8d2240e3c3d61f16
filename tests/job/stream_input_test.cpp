// SPDX-License-Identifier: GPL-3.0-or-later
// The job over descriptors of unknown size (standard input and output, pipes): the bytes are
// exactly those of the file form around the 8 MiB chunk (which RC4's restart makes part of the
// format), however the pipe splits its reads; a short pipe fails as a short file does; progress
// counts bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <memory>
#include <thread>

#include "crypto/registry.h"
#include "job/FileJob.h"
#include "platform/Random.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vectors.h"

namespace {

// The main test encrypts a file by path to get reference bytes, then repeats the job with InputFd
// fed by a FedPipe and OutputFd set, and finally decrypts the reference through a pipe.
// FixedRandom has to stay alive across both encryptions, because different random bytes would give
// different output. RunJob creates a new cipher and hash for each job and sets one shared
// passphrase, so a later job can decrypt what an earlier one wrote. The remaining tests check jobs
// that must be refused, by cause and by what is left on disk.
constexpr size_t kChunk = 0x800000;

// Holds a process-wide setting for its lifetime: the destructor installs an empty function, so
// later tests are not left with the fixed bytes.
class FixedRandom {
public:
    FixedRandom() {
        // Each request starts again at 0xA0, so 8 bytes are A0 to A7 whatever was drawn before.
        SetRandomSourceForTesting([](void* p, size_t n) {
            for (size_t i = 0; i < n; ++i)
                static_cast<uint8_t*>(p)[i] = static_cast<uint8_t>(0xA0 + i);
        });
    }
    ~FixedRandom() { SetRandomSourceForTesting({}); }
};

// A pipe fed from a thread in uneven pieces, so the job sees short reads. The data must outlive it.
class FedPipe {
public:
    explicit FedPipe(const std::vector<uint8_t>& data) {
        signal(SIGPIPE, SIG_IGN);  // a job that stops early closes the reading end
        if (pipe(fFds) != 0)
            throw std::runtime_error("pipe");
        fWriter = std::thread([this, &data] {
            size_t done = 0, piece = 1;
            while (done < data.size()) {
                const size_t n = std::min(piece, data.size() - done);
                const ssize_t w = write(fFds[1], data.data() + done, n);
                // With SIGPIPE ignored, writing to a pipe whose reader has closed returns -1,
                // which ends the thread here instead of killing the process.
                if (w <= 0)
                    break;
                done += static_cast<size_t>(w);
                // Gives pieces of 1, 8, 57, 400, 2801, 19608, 37254 and so on. The result lies
                // between 1 and 100003, so a piece is never empty and the loop always advances.
                piece = piece * 7 % 100003 + 1;
            }
            // The reader sees end of input only once the writing end is closed; otherwise the job
            // would wait for more bytes.
            close(fFds[1]);
        });
    }
    ~FedPipe() {
        // Must come before the join: a writer blocked on a full pipe wakes with an error when the
        // reading end closes, while joining first could wait forever.
        close(fFds[0]);
        fWriter.join();
    }
    int ReadEnd() const { return fFds[0]; }

private:
    int fFds[2];
    std::thread fWriter;
};

TJobOutcome RunJob(TFileJobParams p, const std::string& cipherName, const std::string& hashName = "MD5") {
    std::unique_ptr<TDCP_cipher> cipher(FindCipherClass(cipherName)->Create());
    std::unique_ptr<TDCP_hash> hash(FindHashClass(hashName)->Create());
    p.Passphrase = u"pipe pass";
    return RunFileJob(std::move(p), *cipher, *hash);
}

TFileJobParams FileToFile(bool encrypt, const std::string& in, const std::string& out) {
    TFileJobParams p;
    p.ModeEncrypt = encrypt;
    p.InputFile = in;
    p.OutputFile = out;
    return p;
}

struct Case {
    std::string cipher;
    size_t size;
};

class StreamedLikeAFile : public ::testing::TestWithParam<Case> {};

TEST_P(StreamedLikeAFile, PipeInAndOutGiveTheFileFormsBytesBothWays) {
    const Case c = GetParam();
    TempDir dir;
    const std::vector<uint8_t> plain = RandomBytes(c.size, static_cast<uint32_t>(c.size));
    WriteFile(dir.File("plain"), plain);
    FixedRandom fixed;
    ASSERT_EQ(RunJob(FileToFile(true, dir.File("plain"), dir.File("file.enc")), c.cipher), TJobOutcome::Completed);
    const std::vector<uint8_t> encrypted = ReadFile(dir.File("file.enc"));

    // Encrypt: a pipe in, a descriptor out (a regular file written in place).
    {
        FedPipe in(plain);
        TFileJobParams p = FileToFile(true, "standard input", "standard output");
        p.InputFd = in.ReadEnd();
        const int out = open(dir.File("pipe.enc").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        p.OutputFd = out;
        int64_t lastReported = 0;
        p.OnBytesDone = [&](int64_t bytes) {
            // Reports must rise strictly from 0 and end at the plaintext size. For the empty case
            // this means no report at all, since a report of 0 would fail the comparison.
            EXPECT_GT(bytes, lastReported);
            lastReported = bytes;
        };
        ASSERT_EQ(RunJob(std::move(p), c.cipher), TJobOutcome::Completed);
        // The test opened this descriptor and closes it itself after the job.
        close(out);
        EXPECT_EQ(lastReported, static_cast<int64_t>(c.size));
    }
    EXPECT_TRUE(ReadFile(dir.File("pipe.enc")) == encrypted) << "encrypted through a pipe differs";

    // Decrypt: the encrypted bytes through a pipe into a named output.
    {
        FedPipe in(encrypted);
        TFileJobParams p = FileToFile(false, "standard input", dir.File("pipe.dec"));
        p.InputFd = in.ReadEnd();
        ASSERT_EQ(RunJob(std::move(p), c.cipher), TJobOutcome::Completed);
    }
    EXPECT_TRUE(ReadFile(dir.File("pipe.dec")) == plain) << "decrypted through a pipe differs";
}

// Blowfish with 13 bytes is one 8-byte block and a partial one; RC4 with 0 is an empty input. The
// generator builds names such as Blowfish_13, because test names may hold only letters, digits and
// underscores and must differ.
INSTANTIATE_TEST_SUITE_P(AroundOneChunk, StreamedLikeAFile,
                         ::testing::Values(Case{"RC4", kChunk - 1}, Case{"RC4", kChunk}, Case{"RC4", kChunk + 1},
                                           Case{"RC4", 2 * kChunk + 3}, Case{"Rijndael", kChunk - 1},
                                           Case{"Rijndael", kChunk + 1}, Case{"Blowfish", 13}, Case{"RC4", 0}),
                         [](const auto& info) { return info.param.cipher + "_" + std::to_string(info.param.size); });

TEST(StreamInput, PipeShorterThanTheHeaderFailsAndCreatesNothing) {
    TempDir dir;
    // RC4's 7 bytes are one short of the 8-byte salt, 23 bytes hold a salt but still not
    // Rijndael's whole header, and 0 is a pipe that closes at once.
    for (const auto& [cipher, bytes] : {std::pair<std::string, size_t>{"Rijndael", 23}, {"RC4", 7}, {"3DES", 0}}) {
        const std::vector<uint8_t> data = RandomBytes(bytes, 1);
        FedPipe in(data);
        TFileJobParams p = FileToFile(false, "standard input", dir.File("out"));
        p.InputFd = in.ReadEnd();
        try {
            RunJob(std::move(p), cipher);
            ADD_FAILURE() << cipher << ": a short pipe was accepted";
        } catch (const EFileJob& e) {
            EXPECT_EQ(e.Cause(), TJobFailure::InputTooShort) << e.what();
        }
        // The three ciphers share this path, so a file left by one would also be noticed in the
        // next round.
        EXPECT_FALSE(FileExists(dir.File("out")));
    }
}

TEST(StreamInput, DescriptorOutputThatIsTheInputIsRefused) {
    TempDir dir;
    WriteFile(dir.File("f"), RandomBytes(100, 3));
    // Opened without O_TRUNC, so opening leaves the 100 bytes intact, and with O_APPEND, so
    // anything the job wrote would make the file longer. The size check at the end therefore shows
    // that nothing was written. The two names differ, so comparing them could not reveal the
    // clash.
    const int out = open(dir.File("f").c_str(), O_WRONLY | O_APPEND);
    TFileJobParams p = FileToFile(true, dir.File("f"), "standard output");
    p.OutputFd = out;
    try {
        RunJob(std::move(p), "RC4");
        ADD_FAILURE() << "writing into the input was accepted";
    } catch (const EFileJob& e) {
        EXPECT_EQ(e.Cause(), TJobFailure::SameFile);
    }
    close(out);
    EXPECT_EQ(ReadFile(dir.File("f")).size(), 100u);
}

}  // namespace
