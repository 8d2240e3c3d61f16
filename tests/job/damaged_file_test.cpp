// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged encrypted files: a body zeroed or filled with one byte decrypts (in CBC) to one block
// repeated, which must be noise to the verdict under any passphrase, cipher or hash, and the file
// itself is described as damaged.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "crypto/registry.h"
#include "job/FileJob.h"
#include "job/Identify.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vectors.h"
#include "verdict/RepeatedBlock.h"

namespace {

TEST(DamagedFile, AConstantBodyDecryptsToNoiseWithEveryPairAndIsDescribed) {
    struct Case {
        std::string cipher, hash;
        size_t length;
        uint8_t fill;
        const char* description;
    };
    // 64- and 128-bit blocks, lengths with and without a tail, a head shorter and longer than
    // what is judged.
    const Case cases[] = {
        {"3DES", "Haval (256bit, 5 passes)", 100000, 0x00, "all zero bytes"},
        {"Rijndael", "SHA256", 4099, 0x00, "all zero bytes"},
        {"Blowfish", "MD5", 777, 0x41, "the byte 0x41 repeated"},
        {"Twofish", "SHA1", 70000, 0xFF, "the byte 0xFF repeated"},
    };
    std::string text;
    for (int i = 0; text.size() < 100000; ++i)
        text += "Line " + std::to_string(i) + " of the minutes: the committee agreed to meet again.\n";
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cipher + " / " + c.hash);
        WriteFile(dir.File("plain"), std::vector<uint8_t>(text.begin(), text.begin() + c.length));
        std::unique_ptr<TDCP_cipher> cipher(FindCipherClass(c.cipher)->Create());
        std::unique_ptr<TDCP_hash> hash(FindHashClass(c.hash)->Create());
        TFileJobParams p;
        p.InputFile = dir.File("plain");
        p.OutputFile = dir.File("enc");
        p.Passphrase = u"correct horse";
        p.CodePage = "UTF-8";
        p.ReplaceExisting = true;
        ASSERT_EQ(RunFileJob(std::move(p), *cipher, *hash), TJobOutcome::Completed);

        std::vector<uint8_t> file = ReadFile(dir.File("enc"));
        const size_t header = HeaderSize(*cipher);
        ASSERT_GT(file.size(), header + 64);
        // The undamaged file decrypts to real data, and its body is not called constant.
        std::vector<uint8_t> head = ReadEncryptedHead(dir.File("enc"));
        EXPECT_TRUE(JudgeEncryptedHead(head.data(), head.size(), *cipher, *hash, u"correct horse", "UTF-8").Plausible);
        EXPECT_EQ(ConstantBodyDescription(head.data() + 24, head.size() - 24), "");

        std::fill(file.begin() + static_cast<ptrdiff_t>(header), file.end(), c.fill);
        WriteFile(dir.File("enc"), file);
        head = ReadEncryptedHead(dir.File("enc"));
        for (const std::u16string pass : {u"correct horse", u"wrong"}) {
            const TVerdict v = JudgeEncryptedHead(head.data(), head.size(), *cipher, *hash, pass, "UTF-8");
            EXPECT_EQ(v.Kind, TVerdictKind::Noise) << v.TypeName;
        }
        EXPECT_TRUE(IdentifyPairs(head.data(), head.size(), u"correct horse", "UTF-8").empty());
        EXPECT_EQ(ConstantBodyDescription(head.data() + 24, head.size() - 24), c.description);
    }
}

}  // namespace
