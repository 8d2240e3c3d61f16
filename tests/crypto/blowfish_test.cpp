// SPDX-License-Identifier: GPL-3.0-or-later
// Blowfish against nettle and libgcrypt on random keys and data at every key length the file job
// derives, keys with a partial byte, and the refusal of a key without a whole byte.
#include <gcrypt.h>
#include <gtest/gtest.h>
#include <nettle/blowfish.h>

#include <memory>
#include <random>

#include "crypto/blockciphers/blowfish.h"
#include "tests/support/reference.h"
#include "tests/support/vectors.h"

namespace {

std::unique_ptr<RefBlock> NettleBlowfish(const std::vector<uint8_t>& key) {
    auto ctx = std::make_shared<blowfish_ctx>();
    // 0 means a weak key (two equal S-box entries); the seeds below draw none.
    EXPECT_EQ(blowfish_set_key(ctx.get(), key.size(), key.data()), 1);
    return MakeRefBlock(
        BLOWFISH_BLOCK_SIZE, [ctx](const uint8_t* in, uint8_t* out) { blowfish_encrypt(ctx.get(), 8, out, in); },
        [ctx](const uint8_t* in, uint8_t* out) { blowfish_decrypt(ctx.get(), 8, out, in); });
}

TEST(Blowfish, MatchesNettleAndGcryptAtFileKeyLengths) {
    for (uint32_t bits : {128u, 160u, 192u, 256u, 384u, 448u}) {
        ExpectMatchesReferencesAtKeyLength<TDCP_blowfish>(
            bits, 2000 + bits, [](const std::vector<uint8_t>& key, uint32_t b) {
                const std::vector<uint8_t> refKey(key.begin(), key.begin() + b / 8);
                std::vector<std::unique_ptr<RefBlock>> refs;
                refs.push_back(NettleBlowfish(refKey));
                refs.push_back(GcryptBlock(GCRY_CIPHER_BLOWFISH, refKey));
                return refs;
            });
    }
}

// Sizes that are not whole bytes: Blowfish uses the whole bytes cyclically.
TEST(Blowfish, KeySizesWithAPartialByte) {
    std::mt19937 rng(77);
    const std::vector<uint8_t> key = RandomVector(rng, 64);
    for (uint32_t bits : {12u, 444u}) {
        SCOPED_TRACE(bits);
        TDCP_blowfish ours;
        ours.Init(key.data(), bits, nullptr);
        auto ref = GcryptBlock(GCRY_CIPHER_BLOWFISH, std::vector<uint8_t>(key.begin(), key.begin() + bits / 8));
        for (int b = 0; b < 4; ++b)
            ExpectBlockMatchesReference(ours, *ref, rng);
    }
}

TEST(Blowfish, RefusesAKeyWithoutAWholeByte) {
    const uint8_t key[8] = {0x7C, 0xA1, 0x10, 0x45, 0x4A, 0x1A, 0x6E, 0x57};
    TDCP_blowfish cipher;
    cipher.Init(key, 64, nullptr);
    ASSERT_TRUE(cipher.Initialized());
    try {
        cipher.Init(key, 4, nullptr);
        FAIL() << "a 4-bit key was accepted";
    } catch (const EDCP_cipher& e) {
        EXPECT_STREQ(e.what(), "Invalid key size");
    }
    // The earlier key is gone, not left usable.
    EXPECT_FALSE(cipher.Initialized());
    uint8_t block[8] = {};
    EXPECT_THROW(cipher.Encrypt(block, block, 8), EDCP_blockcipher);
    // The next whole-byte key works as usual.
    cipher.Init(key, 8, nullptr);
    EXPECT_TRUE(cipher.Initialized());
}

}  // namespace
