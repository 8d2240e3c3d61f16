// SPDX-License-Identifier: GPL-3.0-or-later
// The file job end to end: the exact bytes of an encrypted file (with the random source made
// predictable), round trips, header sizes, wrong passphrases, and every failure path, with the
// input file checked to be untouched.
#include <gcrypt.h>
#include <gtest/gtest.h>
#include <nettle/arcfour.h>

#include <cstring>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include "job/FileJob.h"
#include "crypto/blockciphers/rijndael.h"
#include "crypto/cipher/rc4.h"
#include "crypto/hashes/md4.h"
#include "crypto/hashes/md5.h"
#include "platform/Random.h"
#include "tests/support/job_failure.h"
#include "tests/support/reference.h"
#include "tests/support/temp_dir.h"
#include "tests/support/toy_cipher.h"
#include "tests/support/vectors.h"

namespace {

// 0x800000 is 8,388,608 bytes (8 MiB). FormatRc4 restarts its indices at this interval, so it must
// equal the job's own chunk size or the ciphertext comparison fails on files longer than one
// chunk.
constexpr size_t kChunk = 0x800000;

// Salt and IV bytes become 0, 1, 2, ... so a whole file can be predicted.
class PredictableRandom {
public:
    PredictableRandom() {
        // The lambda captures this, so the object has to stay alive for as long as its source is
        // installed. The destructor ends that by passing an empty function.
        SetRandomSourceForTesting([this](void* p, size_t n) {
            for (size_t i = 0; i < n; ++i)
                static_cast<uint8_t*>(p)[i] = fNext++;
        });
    }
    ~PredictableRandom() { SetRandomSourceForTesting({}); }

private:
    // One counter serves every request, so the bytes continue from one draw to the next: a salt
    // takes 0 to 7 and an IV drawn after it 8 to 23. After 255 it wraps to 0.
    uint8_t fNext = 0;
};

// Independent model of the job's key derivation: the digest of the 8 salt bytes followed directly
// by the passphrase bytes, cut to the first keyBytes bytes. The order matters, since hashing the
// passphrase first would give a different key.
std::vector<uint8_t> Key(int md, const std::vector<uint8_t>& salt, const std::string& pass, size_t keyBytes) {
    std::vector<uint8_t> m = salt;
    m.insert(m.end(), pass.begin(), pass.end());
    auto d = GcryptDigest(md, m.data(), m.size());
    d.resize(keyBytes);
    return d;
}

// The file format's RC4: each 8 MiB chunk is one call that starts its indices at zero while the
// permutation carries over. Keyed by nettle; the per-chunk restart is done here.
std::vector<uint8_t> FormatRc4(const std::vector<uint8_t>& key, const std::vector<uint8_t>& data) {
    arcfour_ctx ctx;
    arcfour_set_key(&ctx, key.size(), key.data());
    std::vector<uint8_t> out(data.size());
    for (size_t off = 0; off < data.size(); off += kChunk) {
        // Only the two indices go back to zero. The permutation in ctx stays as the previous chunk
        // left it, so arcfour_set_key must not be called again inside this loop.
        ctx.i = ctx.j = 0;
        size_t n = std::min(kChunk, data.size() - off);
        arcfour_crypt(&ctx, n, out.data() + off, data.data() + off);
    }
    return out;
}

TFileJobParams Params(bool encrypt, const std::string& in, const std::string& out, const std::u16string& pass) {
    TFileJobParams p;
    p.ModeEncrypt = encrypt;
    p.InputFile = in;
    p.OutputFile = out;
    p.Passphrase = pass;
    // For the ASCII passphrases used here UTF-8 yields one byte per character, the same bytes that
    // the tests hand to Key as a plain std::string.
    p.CodePage = "UTF-8";
    p.ReplaceExisting = true;  // these tests reuse their output names
    return p;
}

TEST(FileJob, Rc4FileIsSaltThenTheFormatsChunkedKeystreamAndDecryptsBack) {
    TempDir dir;
    // Zero gives a file that is all header, kChunk ends exactly on a boundary, and 2 * kChunk + 3
    // = 16,777,219 bytes crosses two index restarts and finishes with a 3-byte chunk.
    for (size_t size : {size_t{0}, size_t{1}, size_t{1000}, kChunk, 2 * kChunk + 3}) {
        SCOPED_TRACE(size);
        const auto plain = RandomBytes(size, static_cast<uint32_t>(size));
        WriteFile(dir.File("p"), plain);
        {
            // The fixed source lasts only for this block. Decryption below runs without it, since
            // it takes the salt from the file, and it uses new components so that no state is
            // carried over from encrypting.
            PredictableRandom fixed;
            TDCP_rc4 rc4;
            TDCP_md5 md5;
            ASSERT_EQ(RunFileJob(Params(true, dir.File("p"), dir.File("e"), u"pass word"), rc4, md5),
                      TJobOutcome::Completed);
        }
        const auto enc = ReadFile(dir.File("e"));
        // This has to be an ASSERT: the lines below step 8 bytes into enc, and std::equal reads as
        // many bytes as expect holds without checking where enc ends.
        ASSERT_EQ(enc.size(), size + 8);
        const std::vector<uint8_t> salt = {0, 1, 2, 3, 4, 5, 6, 7};
        EXPECT_EQ(std::vector<uint8_t>(enc.begin(), enc.begin() + 8), salt);
        // 16 bytes is the whole MD5 digest, matching the 128 bits that JobKeyBits reports for this
        // pair.
        const auto expect = FormatRc4(Key(GCRY_MD_MD5, salt, "pass word", 16), plain);
        EXPECT_TRUE(std::equal(expect.begin(), expect.end(), enc.begin() + 8)) << "ciphertext differs";
        TDCP_rc4 rc4;
        TDCP_md5 md5;
        ASSERT_EQ(RunFileJob(Params(false, dir.File("e"), dir.File("d"), u"pass word"), rc4, md5),
                  TJobOutcome::Completed);
        EXPECT_EQ(ReadFile(dir.File("d")), plain);
        EXPECT_EQ(ReadFile(dir.File("p")), plain) << "input untouched";
    }
}

TEST(FileJob, BlockCipherFileIsSaltIvThenCbcWithStreamTail) {
    TempDir dir;
    // 87 bytes are five full 16-byte blocks plus a 7-byte tail, so the file is 8 + 16 + 87 = 111
    // bytes long, with no padding added.
    const auto plain = RandomBytes(16 * 5 + 7, 3);
    WriteFile(dir.File("p"), plain);
    {
        PredictableRandom fixed;
        toy::Toy128 cipher;
        TDCP_md4 md4;
        ASSERT_EQ(RunFileJob(Params(true, dir.File("p"), dir.File("e"), u"k"), cipher, md4), TJobOutcome::Completed);
    }
    const auto enc = ReadFile(dir.File("e"));
    ASSERT_EQ(enc.size(), 8 + 16 + plain.size());
    std::vector<uint8_t> salt(8), iv(16);
    for (int i = 0; i < 8; ++i)
        salt[i] = static_cast<uint8_t>(i);
    // The expected IV is 8 to 23 because the job draws the salt first and the IV second from the
    // same counter. Swapping the two draws would break this check.
    for (int i = 0; i < 16; ++i)
        iv[i] = static_cast<uint8_t>(8 + i);
    EXPECT_EQ(std::vector<uint8_t>(enc.begin() + 8, enc.begin() + 24), iv);
    // The test cipher takes MaxKeySize 128 bits: the whole MD4 digest.
    const auto key = Key(GCRY_MD_MD4, salt, "k", 16);
    auto ref = toy::Reference<16>(key.data());
    // The reference cipher gets the same key, IV and plaintext, so a round trip that is merely
    // consistent with itself cannot pass: the bytes have to agree with separate code.
    const auto expect = RefModeEncrypt(*ref, cmCBC, iv, plain);
    EXPECT_EQ(ToHex(enc.data() + 24, plain.size()), ToHex(expect));
    toy::Toy128 cipher;
    TDCP_md4 md4;
    RunFileJob(Params(false, dir.File("e"), dir.File("d"), u"k"), cipher, md4);
    EXPECT_EQ(ReadFile(dir.File("d")), plain);
}

TEST(FileJob, HeaderSizesAndKeyBits) {
    TDCP_rc4 rc4;
    toy::Toy64 t64;
    toy::Toy128 t128;
    TDCP_md5 md5;
    // The header is the 8-byte salt plus one cipher block: 8 + 0 for the stream cipher, 8 + 8 for
    // 64-bit blocks and 8 + 16 for 128-bit blocks.
    EXPECT_EQ(HeaderSize(rc4), 8u);
    EXPECT_EQ(HeaderSize(t64), 16u);
    EXPECT_EQ(HeaderSize(t128), 24u);
    // The key length is the smaller of the cipher's maximum and the digest size, and here the
    // 128-bit MD5 digest is the limit.
    EXPECT_EQ(JobKeyBits(rc4, md5), 128u);
}

TEST(FileJob, TwoEncryptionsDifferAndAWrongPassphraseGivesWrongOutputOfTheRightLength) {
    TempDir dir;
    const auto plain = RandomBytes(5000, 9);
    WriteFile(dir.File("p"), plain);
    TDCP_rc4 rc4;
    TDCP_md5 md5;
    RunFileJob(Params(true, dir.File("p"), dir.File("e1"), u"right"), rc4, md5);
    RunFileJob(Params(true, dir.File("p"), dir.File("e2"), u"right"), rc4, md5);
    // No PredictableRandom is active, so each run draws its own salt. A new salt means a new key,
    // and the same plaintext and passphrase then give different files.
    EXPECT_NE(ReadFile(dir.File("e1")), ReadFile(dir.File("e2")));
    RunFileJob(Params(false, dir.File("e2"), dir.File("d2"), u"right"), rc4, md5);
    EXPECT_EQ(ReadFile(dir.File("d2")), plain);
    // The format has no field that could reveal a wrong key: the job reports Completed and writes
    // 5000 bytes of noise. Callers can't take the outcome as proof that the passphrase was right.
    EXPECT_EQ(RunFileJob(Params(false, dir.File("e1"), dir.File("bad"), u"wrong"), rc4, md5), TJobOutcome::Completed);
    const auto bad = ReadFile(dir.File("bad"));
    EXPECT_EQ(bad.size(), plain.size());
    EXPECT_NE(bad, plain);
}

TEST(FileJob, PassphraseIsHashedInTheChosenCodePage) {
    TempDir dir;
    WriteFile(dir.File("p"), RandomBytes(64, 1));
    TDCP_rc4 rc4;
    TDCP_md5 md5;
    auto p = Params(true, dir.File("p"), dir.File("e"), u"caf\u00e9");
    p.CodePage = "CP1252";
    RunFileJob(std::move(p), rc4, md5);
    auto d = Params(false, dir.File("e"), dir.File("d-utf8"), u"caf\u00e9");
    RunFileJob(d.Clone(), rc4, md5);
    EXPECT_NE(ReadFile(dir.File("d-utf8")), ReadFile(dir.File("p"))) << "UTF-8 bytes give another key";
    d.CodePage = "CP1252";
    d.OutputFile = dir.File("d-1252");
    RunFileJob(std::move(d), rc4, md5);
    EXPECT_EQ(ReadFile(dir.File("d-1252")), ReadFile(dir.File("p")));
}

TEST(FileJob, ShortEncryptedFileFailsBeforeAnyOutputIsCreated) {
    TempDir dir;
    WriteFile(dir.File("short"), RandomBytes(20, 1));  // 8 + 16 needed for a 128-bit block cipher
    toy::Toy128 cipher;
    TDCP_md5 md5;
    std::string msg;
    EXPECT_EQ(FailureOf(Params(false, dir.File("short"), dir.File("out"), u"x"), cipher, md5, &msg),
              TJobFailure::InputTooShort);
    EXPECT_NE(msg.find("shorter than its header"), std::string::npos) << msg;
    EXPECT_FALSE(FileExists(dir.File("out")));
    // A header-only file decrypts to an empty output.
    WriteFile(dir.File("hdr"), RandomBytes(24, 2));
    EXPECT_EQ(RunFileJob(Params(false, dir.File("hdr"), dir.File("out2"), u"x"), cipher, md5), TJobOutcome::Completed);
    EXPECT_TRUE(ReadFile(dir.File("out2")).empty());
}

TEST(FileJob, UnreadableInputAndUnwritableOutputAreNamed) {
    TempDir dir;
    TDCP_rc4 rc4;
    TDCP_md5 md5;
    std::string msg;
    EXPECT_EQ(FailureOf(Params(true, dir.File("missing"), dir.File("out"), u"x"), rc4, md5, &msg),
              TJobFailure::InputUnreadable);
    EXPECT_NE(msg.find("No such file"), std::string::npos) << msg;
    EXPECT_FALSE(FileExists(dir.File("out"))) << "nothing is created when the input cannot be read";
    // A directory exists and can be named, so it is reported with a cause of its own and not as
    // InputUnreadable.
    EXPECT_EQ(FailureOf(Params(true, dir.Path(), dir.File("out"), u"x"), rc4, md5), TJobFailure::InputNotSupported);
    WriteFile(dir.File("p"), RandomBytes(10, 1));
    EXPECT_EQ(FailureOf(Params(true, dir.File("p"), dir.File("no/such/dir/out"), u"x"), rc4, md5, &msg),
              TJobFailure::OutputUnwritable);
    // On Linux /dev/full can be opened but each write to it fails with ENOSPC. This covers an
    // error during writing, where the case above fails because the folder is missing.
    EXPECT_EQ(FailureOf(Params(true, dir.File("p"), "/dev/full", u"x"), rc4, md5, &msg), TJobFailure::OutputUnwritable);
    EXPECT_NE(msg.find("No space left"), std::string::npos) << msg;
}

TEST(FileJob, OutputNamingTheInputUnderAnyNameIsRefusedAndTheInputKept) {
    TempDir dir;
    const auto plain = RandomBytes(3000, 5);
    WriteFile(dir.File("p"), plain);
    ASSERT_EQ(symlink(dir.File("p").c_str(), dir.File("sym").c_str()), 0);
    ASSERT_EQ(link(dir.File("p").c_str(), dir.File("hard").c_str()), 0);
    TDCP_rc4 rc4;
    TDCP_md5 md5;
    // These paths all reach one file: through a symbolic link, a second hard link, and two other
    // spellings. Comparing path strings would miss them, so the job has to compare the files
    // themselves.
    for (const std::string& out : {dir.File("p"), dir.File("sym"), dir.File("hard"), dir.Path() + "/./p",
                                   dir.Path() + "//p"}) {
        for (bool encrypt : {true, false}) {
            // Params sets ReplaceExisting, so permission to replace does not lift this refusal, in
            // either direction.
            EXPECT_EQ(FailureOf(Params(encrypt, dir.File("p"), out, u"x"), rc4, md5), TJobFailure::SameFile) << out;
            EXPECT_EQ(ReadFile(dir.File("p")), plain) << out;
        }
    }
}

TEST(FileJob, CancelStopsAfterAChunkAndRemovesTheIncompleteOutput) {
    TempDir dir;
    const auto plain = RandomBytes(3 * kChunk + 11, 8);
    WriteFile(dir.File("p"), plain);
    TDCP_rc4 rc4;
    TDCP_md5 md5;
    std::vector<int32_t> seen;
    // The handler asks for cancellation on its first call. The job notices after the chunk in
    // hand, so a second call would mean that it went on too far.
    rc4.SetOnProgressEvent([&](const void*, int32_t p) {
        seen.push_back(p);
        rc4.SetCancelByCallingThread(true);
    });
    EXPECT_EQ(RunFileJob(Params(true, dir.File("p"), dir.File("e"), u"x"), rc4, md5), TJobOutcome::Cancelled);
    // One chunk of 8,388,608 bytes out of 25,165,835 is 33.3 percent, reported as 33.
    EXPECT_EQ(seen, (std::vector<int32_t>{33}));
    EXPECT_FALSE(FileExists(dir.File("e")));
    EXPECT_EQ(ReadFile(dir.File("p")), plain);
}

// A job of one chunk or less is stopped too (Ctrl-C on a small file), and a stop that comes
// after the last chunk but before the commit leaves the output as it was: until the commit
// nothing says the output is complete.
TEST(FileJob, AStopBeforeTheCommitLeavesTheOutputAsItWasWhateverTheSize) {
    TempDir dir;
    for (const size_t size : {size_t{100}, size_t{6} << 20, kChunk}) {
        for (bool encrypt : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (encrypt ? " encrypt" : " decrypt"));
            WriteFile(dir.File("p"), RandomBytes(size, 8));
            WriteFile(dir.File("e"), {'o', 'l', 'd'});
            TDCP_rc4 rc4;
            TDCP_md5 md5;
            toy::Toy128 toy;
            for (TDCP_cipher* c : {static_cast<TDCP_cipher*>(&rc4), static_cast<TDCP_cipher*>(&toy)}) {
                c->SetCancelByCallingThread(true);
                TFileJobParams p = Params(encrypt, dir.File("p"), dir.File("e"), u"x");
                p.ReplaceExisting = true;
                EXPECT_EQ(RunFileJob(p.Clone(), *c, md5), TJobOutcome::Cancelled);
                EXPECT_EQ(ReadFile(dir.File("e")), (std::vector<uint8_t>{'o', 'l', 'd'}));
                // Asked for during the last progress report, after every byte was written.
                c->SetCancelByCallingThread(false);
                c->SetOnProgressEvent([c](const void*, int32_t pct) {
                    if (pct == 100)
                        c->SetCancelByCallingThread(true);
                });
                EXPECT_EQ(RunFileJob(std::move(p), *c, md5), TJobOutcome::Cancelled);
                EXPECT_EQ(ReadFile(dir.File("e")), (std::vector<uint8_t>{'o', 'l', 'd'}));
                c->SetOnProgressEvent(nullptr);
                c->SetCancelByCallingThread(false);
            }
        }
    }
}

// With RefuseNoise a decryption whose first bytes look like random bytes fails before a byte is
// written, on one core and on many (a file of several units is decrypted by a pool whose workers
// write at offsets), and a real plaintext is not refused.
TEST(FileJob, RefuseNoiseFailsAWrongKeyBeforeAnyByteIsWrittenOnOneCoreAndOnMany) {
    TempDir dir;
    std::string text;
    for (int i = 0; text.size() < (3u << 20); ++i)
        text += "line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\n";
    for (const size_t size : {size_t{5000}, text.size()}) {
        SCOPED_TRACE(size);
        WriteFile(dir.File("p"), std::vector<uint8_t>(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size)));
        TDCP_rijndael aes;
        TDCP_md5 md5;
        ASSERT_EQ(RunFileJob(Params(true, dir.File("p"), dir.File("e"), u"right"), aes, md5), TJobOutcome::Completed);
        WriteFile(dir.File("d"), {'o', 'l', 'd'});
        TFileJobParams wrong = Params(false, dir.File("e"), dir.File("d"), u"wrong");
        wrong.RefuseNoise = true;
        EXPECT_EQ(FailureOf(wrong, aes, md5), TJobFailure::LooksLikeNoise);
        EXPECT_EQ(ReadFile(dir.File("d")), (std::vector<uint8_t>{'o', 'l', 'd'}));
        TFileJobParams right = Params(false, dir.File("e"), dir.File("d"), u"right");
        right.RefuseNoise = true;
        EXPECT_EQ(RunFileJob(std::move(right), aes, md5), TJobOutcome::Completed);
        EXPECT_EQ(ReadFile(dir.File("d")), ReadFile(dir.File("p")));
    }
}

}  // namespace
