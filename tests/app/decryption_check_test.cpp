// SPDX-License-Identifier: GPL-3.0-or-later
// What the window decides before a decryption, without the window: which pair it may offer,
// and how the offer reads.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "app/DecryptionCheck.h"
#include "crypto/blockciphers/rijndael.h"
#include "job/FileJob.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks how the question is put together. A kind naming one thing gets an article chosen by
// sound, so "ELF executable", "SQLite 3 database" and "HEIF image" take "an" although they are
// spelled with a consonant. A kind naming a substance, such as text, data or audio, is inserted
// without an article.
TEST(DecryptionCheck, TheOfferNamesThePairAndTheKindWithItsArticle) {
    const std::pair<const char*, const char*> rows[] = {
        {"PDF document", "a PDF document"},
        {"PNG image", "a PNG image"},
        {"ELF executable", "an ELF executable"},
        {"OpenDocument text", "OpenDocument text"},
        {"Office Open XML document", "an Office Open XML document"},
        {"SQLite 3 database", "an SQLite 3 database"},
        {"HEIF image", "an HEIF image"},
        {"7-Zip archive", "a 7-Zip archive"},
        {"UTF-8 text", "UTF-8 text"},
        {"gzip compressed data", "gzip compressed data"},
        {"binary data", "binary data"},
        {"WAV audio", "WAV audio"},
    };
    for (const auto& [kind, phrase] : rows)
        EXPECT_EQ(OtherPairQuestion("Twofish", "SHA256", kind),
                  std::string("With Twofish and SHA256 this file decrypts to ") + phrase + ". Use them?");
}

TEST(DecryptionCheck, OffersOnlyAPairTheCallerAcceptsAndLeavesTheRightPairAlone) {
    TempDir dir;
    std::string text;
    while (text.size() < 5000)
        text += "Minutes of the meeting, item " + std::to_string(text.size()) + ".\n";
    WriteFile(dir.File("minutes.txt"), std::vector<uint8_t>(text.begin(), text.end()));
    TFileJobParams params;
    params.InputFile = dir.File("minutes.txt");
    params.OutputFile = dir.File("minutes.enc");
    params.Passphrase = u"pass";
    const TDCP_cipherclass& blowfish = *FindCipherClass("Blowfish");
    const TDCP_hashclass& md5 = *FindHashClass("MD5");
    std::unique_ptr<TDCP_cipher> cipher(blowfish.Create());
    std::unique_ptr<TDCP_hash> hash(md5.Create());
    RunFileJob(std::move(params), *cipher, *hash);

    auto any = [](const TDCP_cipherclass&, const TDCP_hashclass&) { return true; };
    std::unique_ptr<TDCP_cipher> chosen(FindCipherClass("Serpent")->Create());
    TDecryptionCheck check = CheckDecryption(dir.File("minutes.enc"), *chosen, *hash, u"pass", "", any);
    EXPECT_EQ(check.Outcome, TDecryptionCheck::OtherPair);
    EXPECT_EQ(check.Cipher->GetAlgorithm(), "Blowfish");
    EXPECT_EQ(check.Hash->GetAlgorithm(), "MD5");
    EXPECT_EQ(check.Kind, "ASCII text");

    auto noBlowfish = [](const TDCP_cipherclass& c, const TDCP_hashclass&) { return c.GetAlgorithm() != "Blowfish"; };
    check = CheckDecryption(dir.File("minutes.enc"), *chosen, *hash, u"pass", "", noBlowfish);
    EXPECT_EQ(check.Outcome, TDecryptionCheck::NoPair);

    check = CheckDecryption(dir.File("minutes.enc"), *cipher, *hash, u"pass", "", any);
    EXPECT_EQ(check.Outcome, TDecryptionCheck::GoOn);
    // A file the job could not read is left for the job to report.
    check = CheckDecryption(dir.File("missing.enc"), *chosen, *hash, u"pass", "", any);
    EXPECT_EQ(check.Outcome, TDecryptionCheck::GoOn);
}

}  // namespace

namespace {

// An authenticated file checks the passphrase itself: the window asks nothing, whatever pair its
// lists hold and whatever the passphrase.
TEST(DecryptionCheck, AnAuthenticatedFileIsNeverJudged) {
    const std::string file = std::string(LOCKVANE_VECTOR_DIR) + "/authenticated/serpent-sha256-65537.lv2";
    for (const TDCP_cipherclass& c : {TDCP_cipherclass::Of<TDCP_rijndael>(), CipherClasses().front()}) {
        std::unique_ptr<TDCP_cipher> cipher(c.Create());
        std::unique_ptr<TDCP_hash> hash(HashClasses().front().Create());
        int offered = 0;
        const TDecryptionCheck check = CheckDecryption(file, *cipher, *hash, u"not the passphrase", std::string(),
                                                       [&](const TDCP_cipherclass&, const TDCP_hashclass&) {
                                                           ++offered;
                                                           return true;
                                                       });
        EXPECT_EQ(check.Outcome, TDecryptionCheck::GoOn) << c.GetAlgorithm();
        EXPECT_EQ(offered, 0) << "no pair was tried";
    }
}

}  // namespace
