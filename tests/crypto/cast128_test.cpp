// SPDX-License-Identifier: GPL-3.0-or-later
// CAST-128: libgcrypt on random 128-bit keys, nettle on the shorter keys zero-filled, the round
// count following the whole key bytes, and the published maintenance test.
#include <gcrypt.h>
#include <gtest/gtest.h>
#include <nettle/cast128.h>

#include <algorithm>
#include <memory>
#include <random>

#include "crypto/blockciphers/cast128.h"
#include "tests/support/reference.h"
#include "tests/support/vectors.h"

namespace {

std::unique_ptr<RefBlock> NettleCast(const std::vector<uint8_t>& key) {
    auto ctx = std::make_shared<cast128_ctx>();
    cast5_set_key(ctx.get(), key.size(), key.data());
    return MakeRefBlock(
        8, [ctx](const uint8_t* in, uint8_t* out) { cast128_encrypt(ctx.get(), 8, out, in); },
        [ctx](const uint8_t* in, uint8_t* out) { cast128_decrypt(ctx.get(), 8, out, in); });
}

TEST(Cast128, MatchesLibgcryptWith128BitKeys) {
    std::mt19937 rng(3);
    TDCP_cast128 cast;
    ExpectMatchesReferenceOnRandomKeys(
        cast, 128, 200, [](const std::vector<uint8_t>& k) { return GcryptBlock(GCRY_CIPHER_CAST5, k); }, rng);
}

TEST(Cast128, ShortKeysMatchNettleZeroFilled) {
    // Every size the base accepts below 128 bits: whole bytes only, zero-filled to the
    // reference's minimum of 5 bytes, 12 rounds up to 10 bytes and 16 above.
    std::mt19937 rng(4);
    TDCP_cast128 cast;
    for (uint32_t bits = 4; bits < 128; bits += 4)
        ExpectMatchesReferenceOnRandomKeys(
            cast, bits, 8,
            [bits](const std::vector<uint8_t>& k) {
                return NettleCast(KeyWholeBytes(k, bits, std::max<size_t>(bits / 8, CAST5_MIN_KEY_SIZE)));
            },
            rng);
}

TEST(Cast128, RoundCountFollowsWholeKeyBytes) {
    // The three published single-block vectors share one key buffer; an 84-bit key is 10 whole
    // bytes, so it runs 12 rounds like the 80-bit one, and 88 bits differ from both.
    const std::vector<uint8_t> key = FromHex("0123456712345678234567893456789A");
    const std::vector<uint8_t> pt = FromHex("0123456789ABCDEF");
    TDCP_cast128 cast;
    auto encrypt = [&](uint32_t bits) {
        std::vector<uint8_t> out(8);
        cast.Init(key.data(), bits, nullptr);
        cast.EncryptECB(pt.data(), out.data());
        return ToHex(out);
    };
    EXPECT_EQ(encrypt(128), "238B4FE5847E44B2");
    EXPECT_EQ(encrypt(80), "EB6A711A2C02271B");
    EXPECT_EQ(encrypt(84), "EB6A711A2C02271B");
    EXPECT_EQ(encrypt(40), "7AC816D16E9B302E");
    EXPECT_NE(encrypt(88), encrypt(80));
}

TEST(Cast128, MaintenanceTest) {
    // The published full maintenance test: a and b encrypt each other's halves, the key
    // changing at every step.
    const auto cases =
        LoadVectors("cast128.vec", {"key", "keybits", "pt", "ct", "iterate", "a", "b", "a_out", "b_out"});
    int run = 0;
    for (const VectorCase& c : cases) {
        if (!c.Has("iterate"))
            continue;
        std::vector<uint8_t> a = FromHex(c.Get("a")), b = FromHex(c.Get("b"));
        ASSERT_EQ(a.size(), 16u);
        ASSERT_EQ(b.size(), 16u);
        const unsigned long n = std::stoul(c.Get("iterate"));
        const uint8_t iv[8] = {};
        TDCP_cast128 cast;
        for (unsigned long i = 0; i < n; ++i) {
            cast.Init(b.data(), 128, iv);
            cast.EncryptECB(a.data(), a.data());
            cast.EncryptECB(a.data() + 8, a.data() + 8);
            cast.Init(a.data(), 128, iv);
            cast.EncryptECB(b.data(), b.data());
            cast.EncryptECB(b.data() + 8, b.data() + 8);
        }
        EXPECT_EQ(ToHex(a), c.Get("a_out")) << c.Where();
        EXPECT_EQ(ToHex(b), c.Get("b_out")) << c.Where();
        ++run;
    }
    EXPECT_EQ(run, 1);
}

}  // namespace
