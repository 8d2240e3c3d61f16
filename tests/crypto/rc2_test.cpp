// SPDX-License-Identifier: GPL-3.0-or-later
// RC2 against nettle and OpenSSL, both set to an effective key length of 1024 bits (libgcrypt
// cannot be used: it ties the effective length to the key length), at every key length the file
// job passes and for every whole-byte key length of the expansion; and the refusal of a key
// without a whole byte.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <nettle/arctwo.h>
#include <openssl/rc2.h>

#include <memory>
#include <random>

#include "crypto/blockciphers/rc2.h"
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

}  // namespace
