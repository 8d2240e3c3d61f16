// SPDX-License-Identifier: GPL-3.0-or-later
// Every cipher with every hash through the whole job, on one plaintext of three 16-byte blocks
// and a 5-byte tail (a tail for either block size): the header has the cipher's size, the key is
// the first min(MaxKeySize, HashSize) bits of the digest, and the file decrypts back. Sizes around
// the block and chunk boundaries are the file job's and the modes' own tests.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "job/FileJob.h"
#include "crypto/registry.h"
#include "platform/Random.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vectors.h"

namespace {

TEST(AllPairs, EveryCipherWithEveryHashRoundTripsWithTheRightHeaderAndKey) {
    TempDir dir;
    const std::vector<uint8_t> plain = RandomBytes(16 * 3 + 5, 77);
    WriteFile(dir.File("p"), plain);
    for (const auto& cc : CipherClasses()) {
        for (const auto& hc : HashClasses()) {
            SCOPED_TRACE(cc.GetAlgorithm() + " / " + hc.GetAlgorithm());
            std::unique_ptr<TDCP_cipher> cipher(cc.Create());
            std::unique_ptr<TDCP_hash> hash(hc.Create());
            TFileJobParams p;
            p.InputFile = dir.File("p");
            p.OutputFile = dir.File("e");
            p.Passphrase = u"pair test";
            p.CodePage = "UTF-8";
            p.ReplaceExisting = true;
            ASSERT_EQ(RunFileJob(p.Clone(), *cipher, *hash), TJobOutcome::Completed);
            const auto enc = ReadFile(dir.File("e"));
            const size_t header = 8 + static_cast<size_t>(cc.GetBlockSize() / 8);
            ASSERT_EQ(enc.size(), header + plain.size());

            // Recompute the key from the salt and decrypt the body with a fresh component.
            std::vector<uint8_t> digest(static_cast<size_t>(hc.GetHashSize() / 8));
            hash->Init();
            hash->Update(enc.data(), 8);
            hash->UpdateStr("pair test");
            hash->Final(digest.data());
            std::unique_ptr<TDCP_cipher> check(cc.Create());
            const uint32_t bits = static_cast<uint32_t>(std::min(cc.GetMaxKeySize(), hc.GetHashSize()));
            check->Init(digest.data(), bits, header > 8 ? enc.data() + 8 : nullptr);
            std::vector<uint8_t> body(enc.begin() + static_cast<long>(header), enc.end());
            check->Decrypt(body.data(), body.data(), static_cast<uint32_t>(body.size()));
            EXPECT_EQ(body, plain);

            p.ModeEncrypt = false;
            p.InputFile = dir.File("e");
            p.OutputFile = dir.File("d");
            ASSERT_EQ(RunFileJob(std::move(p), *cipher, *hash), TJobOutcome::Completed);
            EXPECT_EQ(ReadFile(dir.File("d")), plain);
        }
    }
}

}  // namespace
