// SPDX-License-Identifier: GPL-3.0-or-later
// The key rule of ICE, Thin ICE, ICE2, TEA and RC2: a key whose size is not the cipher's full
// size uses only its whole bytes, the missing bytes counting as zeros.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <random>
#include <string>

#include "crypto/registry.h"
#include "tests/support/reference.h"
#include "tests/support/vectors.h"

namespace {

// A key of ShortBits uses only its first ShortBits/8 bytes; it must encrypt exactly as the key of
// LongBits made of those bytes followed by zeros.
struct KeyRuleCase {
    const char* cipher;
    uint32_t shortBits;
    uint32_t longBits;
};

class ShortKeys : public ::testing::TestWithParam<KeyRuleCase> {};

TEST_P(ShortKeys, OnlyWholeBytesCountAndMissingBytesAreZero) {
    const KeyRuleCase& p = GetParam();
    const TDCP_cipherclass* cls = FindCipherClass(p.cipher);
    ASSERT_NE(cls, nullptr);
    std::unique_ptr<TDCP_cipher> a(cls->Create()), b(cls->Create());
    std::mt19937 rng(p.shortBits * 1000 + p.longBits);
    for (int trial = 0; trial < 8; ++trial) {
        const std::vector<uint8_t> key = RandomVector(rng, (p.shortBits + 7) / 8);  // partial byte random too
        std::vector<uint8_t> padded(p.longBits / 8, 0);
        std::copy_n(key.begin(), p.shortBits / 8, padded.begin());
        const std::vector<uint8_t> iv = RandomVector(rng, 8), data = RandomVector(rng, 64);
        std::vector<uint8_t> outA(data.size()), outB(data.size());
        a->Init(key.data(), p.shortBits, iv.data());
        b->Init(padded.data(), p.longBits, iv.data());
        a->Encrypt(data.data(), outA.data(), static_cast<uint32_t>(data.size()));
        b->Encrypt(data.data(), outB.data(), static_cast<uint32_t>(data.size()));
        EXPECT_EQ(ToHex(outA), ToHex(outB)) << "key " << ToHex(key);
    }
}

INSTANTIATE_TEST_SUITE_P(Ciphers, ShortKeys,
                         ::testing::Values(KeyRuleCase{"Thin Ice", 60, 64}, KeyRuleCase{"Thin Ice", 8, 64},
                                           KeyRuleCase{"Ice", 60, 64}, KeyRuleCase{"Ice", 32, 64},
                                           KeyRuleCase{"Ice2", 64, 128}, KeyRuleCase{"Ice2", 100, 128},
                                           KeyRuleCase{"Tea", 64, 128}, KeyRuleCase{"Tea", 124, 128},
                                           KeyRuleCase{"RC2", 1020, 1016}, KeyRuleCase{"RC2", 36, 32}),
                         [](const ::testing::TestParamInfo<KeyRuleCase>& info) {
                             std::string n;
                             for (const char* c = info.param.cipher; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     n += *c;
                             return n + "_" + std::to_string(info.param.shortBits) + "_" +
                                    std::to_string(info.param.longBits);
                         });

}  // namespace
