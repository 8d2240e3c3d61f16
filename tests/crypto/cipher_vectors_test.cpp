// SPDX-License-Identifier: GPL-3.0-or-later
// Every block cipher in the list of algorithms against its known-answer file: each line is one
// block under a key of `keybits` bits, checked through EncryptECB/DecryptECB and as a one-block
// CBC message under a zero IV.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>

#include "crypto/registry.h"
#include "tests/support/vectors.h"

namespace {

// Runs each registered block cipher, found by name, through the vector file that belongs to that
// name. One cipher object serves all lines of the file, and Init rekeys it for each line. The two
// ECB calls come first and must leave the chaining state alone, because the CBC call after them
// relies on the zero IV given to Init.
class BlockCipherVectors : public ::testing::TestWithParam<std::string> {};

TEST_P(BlockCipherVectors, MatchPublishedBlocks) {
    const TDCP_cipherclass* cls = FindCipherClass(GetParam());
    ASSERT_NE(cls, nullptr);
    std::unique_ptr<TDCP_cipher> owner(cls->Create());
    auto* cipher = dynamic_cast<TDCP_blockcipher*>(owner.get());
    ASSERT_NE(cipher, nullptr);
    // The list also names the fields of maintenance-test lines, which may share the file but are
    // skipped below.
    const auto cases = LoadVectors(VectorFileFor(GetParam()), {"key", "keybits", "pt", "ct", "iterate", "a", "b",
                                                                 "a_out", "b_out"});
    int checked = 0;
    for (const VectorCase& c : cases) {
        if (c.Has("iterate"))
            continue;  // the maintenance test has its own check in the cipher's file
        ASSERT_EQ(c.algorithm, GetParam()) << c.Where();
        const auto key = FromHex(c.Get("key"));
        const auto pt = FromHex(c.Get("pt"));
        const auto ct = FromHex(c.Get("ct"));
        const uint32_t bits = static_cast<uint32_t>(std::stoul(c.Get("keybits")));
        // The block calls work on whole blocks, so a shorter pt would make them run past pt and
        // out.
        ASSERT_EQ(pt.size(), static_cast<size_t>(cipher->BlockSize() / 8)) << c.Where();
        const std::vector<uint8_t> zeroIV(pt.size(), 0);
        cipher->Init(key.data(), bits, zeroIV.data());
        std::vector<uint8_t> out(pt.size());
        cipher->EncryptECB(pt.data(), out.data());
        EXPECT_EQ(ToHex(out), c.Get("ct")) << c.Where() << " EncryptECB";
        cipher->DecryptECB(ct.data(), out.data());
        EXPECT_EQ(ToHex(out), c.Get("pt")) << c.Where() << " DecryptECB";
        // CBC XORs the first block with the IV before encrypting; with a zero IV that changes
        // nothing, so the result must equal ct.
        cipher->SetCipherMode(cmCBC);
        cipher->Encrypt(pt.data(), out.data(), static_cast<uint32_t>(pt.size()));
        EXPECT_EQ(ToHex(out), c.Get("ct")) << c.Where() << " one-block CBC";
        ++checked;
    }
    // Fails a file that holds no single-block lines, which would otherwise pass with nothing
    // compared.
    EXPECT_GT(checked, 0);
}

std::vector<std::string> RegisteredBlockCiphers() {
    std::vector<std::string> names;
    for (const auto& c : BlockCipherClasses())
        names.push_back(c.GetAlgorithm());
    return names;
}

// An empty result becomes "none", since Google Test rejects an empty name.
std::string ParamName(const ::testing::TestParamInfo<std::string>& info) {
    std::string n;
    for (char ch : info.param)
        if (std::isalnum(static_cast<unsigned char>(ch)))
            n += ch;
    return n.empty() ? "none" : (std::isdigit(static_cast<unsigned char>(n[0])) ? "C" + n : n);
}

INSTANTIATE_TEST_SUITE_P(Registry, BlockCipherVectors, ::testing::ValuesIn(RegisteredBlockCiphers()), ParamName);
// With no block ciphers registered the suite has no parameters, which Google Test would otherwise
// report as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BlockCipherVectors);

}  // namespace
