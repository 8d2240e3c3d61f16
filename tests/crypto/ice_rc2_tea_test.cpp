// What is particular to RC2, the ICE family and the TEA variant. RC2 is compared with nettle and
// OpenSSL, both set to an effective key length of 1024 bits (libgcrypt cannot be used: it ties the
// effective length to the key length). No library implements ICE or this TEA variant; their
// known answers are in the vector files, so here they get the key-length rule, their modes over
// many blocks against their single-block functions, and the shared S-box construction.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <nettle/arctwo.h>
#include <openssl/rc2.h>

#include <algorithm>
#include <cctype>
#include <latch>
#include <memory>
#include <random>
#include <thread>

#include "crypto/blockciphers/ice.h"
#include "crypto/blockciphers/rc2.h"
#include "crypto/blockciphers/tea.h"
#include "crypto/registry.h"
#include "tests/support/reference.h"
#include "tests/support/vectors.h"

namespace {

// Key lengths the file job passes to RC2: the full digest of each hash.
constexpr uint32_t kJobKeyBits[] = {128, 160, 192, 256, 384, 512};

std::unique_ptr<RefBlock> NettleRc2(const std::vector<uint8_t>& key) {
    auto ctx = std::make_shared<arctwo_ctx>();
    arctwo_set_key_ekb(ctx.get(), key.size(), key.data(), 1024);
    return MakeRefBlock(
        8, [ctx](const uint8_t* in, uint8_t* out) { arctwo_encrypt(ctx.get(), 8, out, in); },
        [ctx](const uint8_t* in, uint8_t* out) { arctwo_decrypt(ctx.get(), 8, out, in); });
}

std::unique_ptr<RefBlock> OpenSslRc2(const std::vector<uint8_t>& key) {
    auto ks = std::make_shared<RC2_KEY>();
    RC2_set_key(ks.get(), static_cast<int>(key.size()), key.data(), 1024);
    return MakeRefBlock(
        8, [ks](const uint8_t* in, uint8_t* out) { RC2_ecb_encrypt(in, out, ks.get(), RC2_ENCRYPT); },
        [ks](const uint8_t* in, uint8_t* out) { RC2_ecb_encrypt(in, out, ks.get(), RC2_DECRYPT); });
}

TEST(Rc2, MatchesNettleAndOpenSslAtEveryJobKeyLength) {
    std::mt19937 rng(2268);
    TDCP_rc2 rc2;
    for (uint32_t bits : kJobKeyBits) {
        SCOPED_TRACE("key bits " + std::to_string(bits));
        for (int k = 0; k < 4; ++k) {
            const std::vector<uint8_t> key = RandomVector(rng, bits / 8);
            rc2.Init(key.data(), bits, nullptr);
            auto nettle = NettleRc2(key);
            auto openssl = OpenSslRc2(key);
            for (int b = 0; b < 16; ++b) {
                ExpectBlockMatchesReference(rc2, *nettle, rng);
                ExpectBlockMatchesReference(rc2, *openssl, rng);
            }
            if (k == 0)
                ExpectModesMatchReference(rc2, *nettle, rng);
        }
    }
}

TEST(Rc2, ExpansionMatchesNettleForEveryWholeByteLength) {
    // Every key length from one byte (the longest expansion) to 128 bytes (none).
    std::mt19937 rng(1024);
    TDCP_rc2 rc2;
    for (uint32_t bytes = 1; bytes <= 128; ++bytes) {
        SCOPED_TRACE("key bytes " + std::to_string(bytes));
        const std::vector<uint8_t> key = RandomVector(rng, bytes);
        rc2.Init(key.data(), bytes * 8, nullptr);
        auto nettle = NettleRc2(key);
        ExpectBlockMatchesReference(rc2, *nettle, rng);
    }
}

TEST(Rc2, KeyWithoutAWholeByteIsRejected) {
    const uint8_t key[16] = {0xA5, 0x5A};
    TDCP_rc2 rc2;
    rc2.Init(key, 128, nullptr);
    try {
        rc2.Init(key, 4, nullptr);
        FAIL() << "a 4-bit key was accepted";
    } catch (const EDCP_cipher& e) {
        EXPECT_STREQ(e.what(), "Invalid key size");
    }
    // The earlier key is gone too.
    EXPECT_FALSE(rc2.Initialized());
    uint8_t block[8] = {};
    EXPECT_THROW(rc2.EncryptECB(block, block), EDCP_blockcipher);
    // Twelve bits hold one whole byte: accepted, and the same key as its first byte alone.
    uint8_t a[8], b[8];
    rc2.Init(key, 12, nullptr);
    rc2.EncryptECB(block, a);
    rc2.Init(key, 8, nullptr);
    rc2.EncryptECB(block, b);
    EXPECT_EQ(ToHex(a, 8), ToHex(b, 8));
}

// No library implements ICE or this TEA variant, so their batch paths (several blocks side by
// side) are checked in every mode against a second instance's single-block functions, which
// the vector files pin down.
TEST(IceTea, ModesOverManyBlocksMatchTheSingleBlockFunctions) {
    std::mt19937 rng(20);
    for (const char* name : {"Ice", "Thin Ice", "Ice2", "Tea"}) {
        SCOPED_TRACE(name);
        const TDCP_cipherclass* cls = FindCipherClass(name);
        ASSERT_NE(cls, nullptr);
        std::unique_ptr<TDCP_cipher> owner(cls->Create()), single(cls->Create());
        auto& cipher = dynamic_cast<TDCP_blockcipher&>(*owner);
        auto& one = dynamic_cast<TDCP_blockcipher&>(*single);
        const uint32_t bits = static_cast<uint32_t>(cls->GetMaxKeySize());
        const std::vector<uint8_t> key = RandomVector(rng, bits / 8);
        cipher.Init(key.data(), bits, nullptr);
        one.Init(key.data(), bits, nullptr);
        auto ref = MakeRefBlock(
            8, [&one](const uint8_t* in, uint8_t* out) { one.EncryptECB(in, out); },
            [&one](const uint8_t* in, uint8_t* out) { one.DecryptECB(in, out); });
        ExpectModesMatchReference(cipher, *ref, rng);
    }
}

// A key of ShortBits uses only its first ShortBits/8 bytes; it must encrypt exactly as the key of
// LongBits made of those bytes followed by zeros.
struct KeyRuleCase {
    const char* cipher;
    uint32_t shortBits;
    uint32_t longBits;
};

class IceRc2TeaKeyRule : public ::testing::TestWithParam<KeyRuleCase> {};

TEST_P(IceRc2TeaKeyRule, OnlyWholeBytesCountAndMissingBytesAreZero) {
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

INSTANTIATE_TEST_SUITE_P(Ciphers, IceRc2TeaKeyRule,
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

TEST(IceSBoxes, ConcurrentFirstConstructionsShareOneCorrectTable) {
    // Under ctest every test runs in its own process, so these are the process's first ICE-family
    // constructions; a thread-sanitizer build reports any unsynchronised table construction.
    const std::vector<uint8_t> key64 = FromHex("DEADBEEF01234567");
    const std::vector<uint8_t> key128 = FromHex("00112233445566778899AABBCCDDEEFF");
    const std::vector<uint8_t> pt = FromHex("FEDCBA9876543210");
    constexpr int kThreads = 6;
    std::latch start(kThreads);
    std::vector<std::string> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            std::unique_ptr<TDCP_customice> ice;
            if (t % 3 == 0)
                ice = std::make_unique<TDCP_ice>();
            else if (t % 3 == 1)
                ice = std::make_unique<TDCP_thinice>();
            else
                ice = std::make_unique<TDCP_ice2>();
            const std::vector<uint8_t>& key = t % 3 == 2 ? key128 : key64;
            ice->Init(key.data(), static_cast<uint32_t>(key.size() * 8), nullptr);
            uint8_t out[8];
            ice->EncryptECB(pt.data(), out);
            results[t] = ToHex(out, 8);
        });
    }
    for (auto& th : threads)
        th.join();
    const char* expected[3] = {"7D6EF1EF30D47A96", "DE240D83A00A9CC0", "F94840D86972F21C"};
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(results[t], expected[t % 3]) << "thread " << t;
}

}  // namespace
