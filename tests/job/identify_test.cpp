// SPDX-License-Identifier: GPL-3.0-or-later
// Identify: the head of an encrypted file decrypted in memory with every cipher and hash pair.
// Fixtures are encrypted by the real job with pairs drawn at random; the pair that encrypted a
// file must come first, and be the only one, since noise looks real with odds under 10^-9.
#include <gtest/gtest.h>

#include <sched.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "crypto/registry.h"
#include "job/FileJob.h"
#include "job/Identify.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vectors.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A PDF-like document longer than the head, so that only the head is judged.
std::vector<uint8_t> PdfLike() {
    std::string s = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    for (int i = 1; s.size() < 100000; ++i)
        s += std::to_string(i) + " 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj\n";
    return Bytes(s);
}

std::vector<uint8_t> PlainText() {
    return Bytes("Dear Anna,\nthe meeting moved to Thursday at ten; bring the minutes of last week.\n"
                 "Kind regards, Tom\n");
}

// Compressed with the gzip program: real deflate data after a header.
std::vector<uint8_t> Gzipped() {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i * 7919 % 1000) + " of a log\n";
    const ProcessResult r = RunProcess({"/usr/bin/env", "gzip", "-c", "-n"}, {text, {}, {}});
    EXPECT_EQ(r.status, 0) << r.err;
    return Bytes(r.out);
}

class IdentifyTest : public ::testing::Test {
protected:
    // Encrypts plain with the given pair through the job; returns the encrypted file's name.
    std::string Encrypt(const std::vector<uint8_t>& plain, const TDCP_cipherclass& cc, const TDCP_hashclass& hc,
                        const std::u16string& pass = u"correct horse") {
        WriteFile(dir.File("plain"), plain);
        std::unique_ptr<TDCP_cipher> cipher(cc.Create());
        std::unique_ptr<TDCP_hash> hash(hc.Create());
        TFileJobParams p;
        p.InputFile = dir.File("plain");
        p.OutputFile = dir.File("enc");
        p.Passphrase = pass;
        p.CodePage = "UTF-8";
        p.ReplaceExisting = true;
        EXPECT_EQ(RunFileJob(std::move(p), *cipher, *hash), TJobOutcome::Completed);
        return dir.File("enc");
    }
    TempDir dir;
};

TEST_F(IdentifyTest, ThePairThatEncryptedAFileIsFoundFirstAndAlone) {
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> fixtures = {
        {"pdf", PdfLike()}, {"text", PlainText()}, {"gzip", Gzipped()}};
    std::mt19937 rng(20240612);
    const auto& ciphers = CipherClasses();
    const auto& hashes = HashClasses();
    for (int round = 0; round < 4; ++round) {
        for (const auto& [name, plain] : fixtures) {
            const TDCP_cipherclass& cc = ciphers[rng() % ciphers.size()];
            const TDCP_hashclass& hc = hashes[rng() % hashes.size()];
            SCOPED_TRACE(name + " with " + cc.GetAlgorithm() + " / " + hc.GetAlgorithm());
            const std::vector<uint8_t> head = ReadEncryptedHead(Encrypt(plain, cc, hc));
            const std::vector<TIdentifiedPair> found = IdentifyPairs(head.data(), head.size(), u"correct horse", "UTF-8");
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].Cipher->GetId(), cc.GetId());
            EXPECT_EQ(found[0].Hash->GetId(), hc.GetId());
            EXPECT_TRUE(found[0].Verdict.Plausible);
            EXPECT_FALSE(found[0].Verdict.Description.empty());

            // The head decrypts exactly as the job decrypts it: same verdict as the plaintext's head.
            const TVerdict expected = JudgeDecryption(plain.data(), std::min(plain.size(), kVerdictHeadBytes), true);
            EXPECT_EQ(found[0].Verdict.TypeName, expected.TypeName);
            EXPECT_DOUBLE_EQ(found[0].Verdict.Score, expected.Score);
            EXPECT_EQ(found[0].Verdict.Description, expected.Description);
        }
    }
}

TEST_F(IdentifyTest, OneProcessorOrManyFindTheSamePairs) {
    // The pairs are spread over the processors the process may use; on one the same list comes
    // from the calling thread alone. (The mask is the calling thread's, so a thread of its own
    // narrows it.)
    const std::vector<uint8_t> head = ReadEncryptedHead(Encrypt(PdfLike(), *FindCipherClass("Ice2"), *FindHashClass("MD5")));
    const std::vector<TIdentifiedPair> many = IdentifyPairs(head.data(), head.size(), u"correct horse", "UTF-8");
    std::vector<TIdentifiedPair> one;
    std::thread([&] {
        cpu_set_t set;
        ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
        int first = 0;
        while (!CPU_ISSET(first, &set))
            ++first;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        ASSERT_EQ(sched_setaffinity(0, sizeof(set), &set), 0);
        one = IdentifyPairs(head.data(), head.size(), u"correct horse", "UTF-8");
    }).join();
    ASSERT_EQ(many.size(), 1u);
    ASSERT_EQ(one.size(), many.size());
    for (size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(one[i].Cipher, many[i].Cipher);
        EXPECT_EQ(one[i].Hash, many[i].Hash);
        EXPECT_DOUBLE_EQ(one[i].Verdict.Score, many[i].Verdict.Score);
        EXPECT_EQ(one[i].Verdict.Description, many[i].Verdict.Description);
    }
}

TEST_F(IdentifyTest, WrongPassphraseFindsNoPairAndTheChosenPairDecryptsToNoise) {
    const TDCP_cipherclass& cc = *FindCipherClass("Rijndael");
    const TDCP_hashclass& hc = *FindHashClass("SHA256");
    const std::vector<uint8_t> head = ReadEncryptedHead(Encrypt(PdfLike(), cc, hc));
    EXPECT_TRUE(IdentifyPairs(head.data(), head.size(), u"correct horsE", "UTF-8").empty());

    std::unique_ptr<TDCP_cipher> cipher(cc.Create());
    std::unique_ptr<TDCP_hash> hash(hc.Create());
    EXPECT_EQ(JudgeEncryptedHead(head.data(), head.size(), *cipher, *hash, u"correct horsE", "UTF-8", false).Kind,
              TVerdictKind::Noise);
    const TVerdict right = JudgeEncryptedHead(head.data(), head.size(), *cipher, *hash, u"correct horse", "UTF-8");
    EXPECT_TRUE(right.Plausible);
    EXPECT_EQ(right.TypeName, JudgeDecryption(PdfLike().data(), kVerdictHeadBytes, false).TypeName);
}

// Under 16 decrypted bytes there is not enough evidence for a verdict of noise, and a file
// shorter than a cipher's header gives that cipher nothing to judge: such files yield no pair
// (and the decrypt warning, which needs Noise, stays quiet) rather than a guess.
TEST_F(IdentifyTest, FilesTooShortToJudgeGiveNoPairAndNeverNoise) {
    const TDCP_cipherclass& rc4 = *FindCipherClass("RC4");
    const TDCP_cipherclass& blowfish = *FindCipherClass("Blowfish");
    const TDCP_hashclass& md5 = *FindHashClass("MD5");
    for (const std::string& text : {std::string(""), std::string("hi"), std::string("\x01\x02\x03\x04\x05\x06\x07", 7)}) {
        for (const TDCP_cipherclass* cc : {&rc4, &blowfish}) {
            SCOPED_TRACE(cc->GetAlgorithm() + " over " + std::to_string(text.size()) + " bytes");
            const std::vector<uint8_t> head = ReadEncryptedHead(Encrypt(Bytes(text), *cc, md5));
            EXPECT_TRUE(TooShortToJudge(head.size()));
            EXPECT_TRUE(IdentifyPairs(head.data(), head.size(), u"correct horse", "UTF-8").empty());
            for (const TDCP_cipherclass* other : {&rc4, &blowfish}) {
                std::unique_ptr<TDCP_cipher> cipher(other->Create());
                std::unique_ptr<TDCP_hash> hash(md5.Create());
                EXPECT_EQ(JudgeEncryptedHead(head.data(), head.size(), *cipher, *hash, u"x", "UTF-8").Kind,
                          TVerdictKind::Unknown);
            }
        }
    }
    const std::vector<uint8_t> salt = {1, 2, 3};
    EXPECT_TRUE(IdentifyPairs(salt.data(), salt.size(), u"correct horse", "UTF-8").empty());
}

TEST_F(IdentifyTest, EmptyPassphraseAndUnknownCodePageAreRefused) {
    const std::vector<uint8_t> head = RandomBytes(200, 5);
    try {
        IdentifyPairs(head.data(), head.size(), u"", "UTF-8");
        ADD_FAILURE() << "an empty passphrase was accepted";
    } catch (const EFileJob& e) {
        EXPECT_EQ(e.Cause(), TJobFailure::Passphrase);
    }
    try {
        IdentifyPairs(head.data(), head.size(), u"pw", "NO-SUCH-CODEPAGE");
        ADD_FAILURE() << "an unknown code page was accepted";
    } catch (const EFileJob& e) {
        EXPECT_EQ(e.Cause(), TJobFailure::CodePage);
    }
    EXPECT_THROW(ReadEncryptedHead(dir.File("missing")), EFileJob);
}

}  // namespace
