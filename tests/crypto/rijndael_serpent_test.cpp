// Rijndael and Serpent against independent libraries on random keys and data at every key length
// the file job derives (128, 160, 192 and 256 bits), with our key-length rules applied to the key
// the reference gets; the key-length rules themselves as equivalences between key sizes; and the
// single-block calls refusing to work without a key.
#include <gcrypt.h>
#include <gtest/gtest.h>
#include <nettle/serpent.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crypto/blockciphers/rijndael.h"
#include "crypto/blockciphers/serpent.h"
#include "tests/support/reference.h"
#include "tests/support/vectors.h"

namespace {

constexpr int kKeysPerLength = 12;
constexpr int kBlocksPerKey = 8;

// Rijndael runs a key of L whole bytes as AES-128, -192 or -256 on the bytes zero-extended.
std::unique_ptr<RefBlock> GcryptAesFor(const std::vector<uint8_t>& key) {
    const size_t len = key.size() <= 16 ? 16 : (key.size() <= 24 ? 24 : 32);
    std::vector<uint8_t> full = key;
    full.resize(len, 0);
    const int algo = len == 16 ? GCRY_CIPHER_AES128 : (len == 24 ? GCRY_CIPHER_AES192 : GCRY_CIPHER_AES256);
    return GcryptBlock(algo, full);
}

// Serpent pads a short key with one 1 bit above its top bit; the reference gets that as the
// explicit 256-bit key (whole-byte sizes: the byte 01 after the key bytes, then zero bytes).
std::vector<uint8_t> SerpentFullKey(const std::vector<uint8_t>& key) {
    std::vector<uint8_t> full = key;
    if (full.size() < 32)
        full.push_back(0x01);
    full.resize(32, 0);
    return full;
}

// nettle's own short-key setup, which applies the published padding itself.
std::unique_ptr<RefBlock> NettleSerpent(const std::vector<uint8_t>& key) {
    auto ctx = std::make_shared<serpent_ctx>();
    serpent_set_key(ctx.get(), key.size(), key.data());
    return MakeRefBlock(
        16, [ctx](const uint8_t* in, uint8_t* out) { serpent_encrypt(ctx.get(), 16, out, in); },
        [ctx](const uint8_t* in, uint8_t* out) { serpent_decrypt(ctx.get(), 16, out, in); });
}

struct DiffCase {
    const char* name;
    std::function<TDCP_blockcipher*()> make;
    std::function<std::unique_ptr<RefBlock>(const std::vector<uint8_t>&)> reference;
};

class AgainstReference : public ::testing::TestWithParam<std::tuple<DiffCase, int>> {};

TEST_P(AgainstReference, RandomKeysBlocksAndModes) {
    const auto& [c, bits] = GetParam();
    std::unique_ptr<TDCP_blockcipher> cipher(c.make());
    std::mt19937 rng(static_cast<uint32_t>(std::hash<std::string>{}(c.name) + bits));
    for (int k = 0; k < kKeysPerLength; ++k) {
        const std::vector<uint8_t> key = RandomVector(rng, static_cast<size_t>(bits / 8));
        SCOPED_TRACE("key " + ToHex(key));
        auto ref = c.reference(key);
        cipher->Init(key.data(), static_cast<uint32_t>(bits), nullptr);
        for (int b = 0; b < kBlocksPerKey; ++b)
            ExpectBlockMatchesReference(*cipher, *ref, rng);
        ExpectModesMatchReference(*cipher, *ref, rng);
    }
}

const DiffCase kDiffCases[] = {
    {"Rijndael_libgcrypt", [] { return new TDCP_rijndael; }, GcryptAesFor},
    {"Serpent_libgcrypt", [] { return new TDCP_serpent; },
     [](const std::vector<uint8_t>& key) { return GcryptBlock(GCRY_CIPHER_SERPENT256, SerpentFullKey(key)); }},
    {"Serpent_nettle", [] { return new TDCP_serpent; }, NettleSerpent},
};

INSTANTIATE_TEST_SUITE_P(FileKeyLengths, AgainstReference,
                         ::testing::Combine(::testing::ValuesIn(kDiffCases), ::testing::Values(128, 160, 192, 256)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// A key of `bits` bits must encrypt like the key that the length rule turns it into: `equivalent`
// maps the random key bytes (ceil(bits / 8) of them, a half-used last byte included) to the key
// bytes and size that give the same cipher.
struct KeyRule {
    const char* name;
    std::function<TDCP_blockcipher*()> make;
    uint32_t bits;
    std::function<std::vector<uint8_t>(std::vector<uint8_t>)> equivalent;
    uint32_t equivalentBits;
};

std::vector<uint8_t> Cut(std::vector<uint8_t> key, size_t keep, size_t total) {
    key.resize(keep);
    key.resize(total, 0);
    return key;
}

std::vector<uint8_t> CutThenByte(std::vector<uint8_t> key, size_t keep, uint8_t marker) {
    key.resize(keep);
    key.push_back(marker);
    key.resize(32, 0);
    return key;
}

TDCP_blockcipher* NewRijndael() {
    return new TDCP_rijndael;
}
TDCP_blockcipher* NewSerpent() {
    return new TDCP_serpent;
}

const KeyRule kKeyRules[] = {
    // Rijndael: whole bytes only, zero-extended to 16, 24 or 32 bytes.
    {"Rijndael4_is_zero_key", NewRijndael, 4, [](auto k) { return Cut(k, 0, 16); }, 128},
    {"Rijndael8_is_padded_128", NewRijndael, 8, [](auto k) { return Cut(k, 1, 16); }, 128},
    {"Rijndael132_is_128", NewRijndael, 132, [](auto k) { return Cut(k, 16, 16); }, 128},
    {"Rijndael136_is_padded_192", NewRijndael, 136, [](auto k) { return Cut(k, 17, 24); }, 192},
    {"Rijndael160_is_padded_192", NewRijndael, 160, [](auto k) { return Cut(k, 20, 24); }, 192},
    {"Rijndael196_is_192", NewRijndael, 196, [](auto k) { return Cut(k, 24, 24); }, 192},
    {"Rijndael200_is_padded_256", NewRijndael, 200, [](auto k) { return Cut(k, 25, 32); }, 256},
    {"Rijndael252_is_padded_256", NewRijndael, 252, [](auto k) { return Cut(k, 31, 32); }, 256},
    // Serpent: whole bytes, then a 1 bit at position Size, which for a half byte is bit 4.
    {"Serpent4_is_bit_4", NewSerpent, 4, [](auto k) { return CutThenByte(k, 0, 0x10); }, 256},
    {"Serpent128_is_256_with_01", NewSerpent, 128, [](auto k) { return CutThenByte(k, 16, 0x01); }, 256},
    {"Serpent132_is_256_with_10", NewSerpent, 132, [](auto k) { return CutThenByte(k, 16, 0x10); }, 256},
    {"Serpent160_is_256_with_01", NewSerpent, 160, [](auto k) { return CutThenByte(k, 20, 0x01); }, 256},
    {"Serpent252_is_256_with_10", NewSerpent, 252, [](auto k) { return CutThenByte(k, 31, 0x10); }, 256},
};

class RijndaelSerpentKeyRule : public ::testing::TestWithParam<KeyRule> {};

TEST_P(RijndaelSerpentKeyRule, ActsAsTheExtendedKey) {
    const KeyRule& rule = GetParam();
    std::unique_ptr<TDCP_blockcipher> a(rule.make()), b(rule.make());
    std::mt19937 rng(rule.bits);
    for (int trial = 0; trial < 4; ++trial) {
        // Every byte random, so the unused half of a last byte is set too.
        const std::vector<uint8_t> key = RandomVector(rng, (rule.bits + 7) / 8);
        const std::vector<uint8_t> other = rule.equivalent(key);
        ASSERT_EQ(other.size() * 8, rule.equivalentBits);
        a->Init(key.data(), rule.bits, nullptr);
        b->Init(other.data(), rule.equivalentBits, nullptr);
        const std::vector<uint8_t> pt = RandomVector(rng, 16);
        std::vector<uint8_t> ca(16), cb(16), back(16);
        a->EncryptECB(pt.data(), ca.data());
        b->EncryptECB(pt.data(), cb.data());
        EXPECT_EQ(ToHex(ca), ToHex(cb)) << "key " << ToHex(key);
        a->DecryptECB(cb.data(), back.data());
        EXPECT_EQ(ToHex(back), ToHex(pt));
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, RijndaelSerpentKeyRule, ::testing::ValuesIn(kKeyRules),
                         [](const auto& info) { return std::string(info.param.name); });

// EncryptECB and DecryptECB check the key themselves, before Init and after Burn, and leave
// the output untouched when they refuse.
template <typename Cipher>
void ExpectSingleBlockRefusal() {
    Cipher c;
    uint8_t in[16] = {}, out[16];
    std::fill(std::begin(out), std::end(out), 0xA5);
    const uint8_t key[32] = {1, 2, 3};
    for (int phase = 0; phase < 2; ++phase) {
        try {
            c.EncryptECB(in, out);
            ADD_FAILURE() << "EncryptECB did not raise";
        } catch (const EDCP_blockcipher& e) {
            EXPECT_STREQ(e.what(), "Cipher not initialized");
        }
        EXPECT_THROW(c.DecryptECB(in, out), EDCP_blockcipher);
        EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](uint8_t v) { return v == 0xA5; }));
        c.Init(key, 256, nullptr);
        c.EncryptECB(in, out);
        std::fill(std::begin(out), std::end(out), 0xA5);
        c.Burn();
    }
}

TEST(Rijndael, SingleBlockCallsNeedAKey) {
    ExpectSingleBlockRefusal<TDCP_rijndael>();
}
TEST(Serpent, SingleBlockCallsNeedAKey) {
    ExpectSingleBlockRefusal<TDCP_serpent>();
}

}  // namespace
