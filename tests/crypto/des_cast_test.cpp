// DES, Triple DES and CAST-128: the key-length rules, against independent implementations on
// random keys and data (libgcrypt for DES, Triple DES and 128-bit CAST-128; nettle for the short
// CAST-128 keys), and the published CAST-128 maintenance test.
#include <gcrypt.h>
#include <gtest/gtest.h>
#include <nettle/cast128.h>

#include <algorithm>
#include <memory>
#include <random>

#include "crypto/blockciphers/cast128.h"
#include "crypto/blockciphers/des.h"
#include "tests/support/reference.h"
#include "tests/support/vectors.h"

namespace {

// The key block of a component after its key rule: the whole bytes of a Size-bit key, zero-filled
// to `bytes`.
std::vector<uint8_t> WholeBytes(const std::vector<uint8_t>& key, uint32_t bits, size_t bytes) {
    std::vector<uint8_t> out(bytes, 0);
    std::copy_n(key.begin(), std::min<size_t>(bits / 8, bytes), out.begin());
    return out;
}

// Triple DES as K1|K2|K3 for a reference that always takes three keys.
std::vector<uint8_t> TripleDesKeys(const std::vector<uint8_t>& key, uint32_t bits) {
    std::vector<uint8_t> k = WholeBytes(key, bits, 24);
    if (bits <= 128)
        std::copy_n(k.begin(), 8, k.begin() + 16);  // K3 = K1
    return k;
}

std::unique_ptr<RefBlock> NettleCast(const std::vector<uint8_t>& key) {
    auto ctx = std::make_shared<cast128_ctx>();
    cast5_set_key(ctx.get(), key.size(), key.data());
    return MakeRefBlock(
        8, [ctx](const uint8_t* in, uint8_t* out) { cast128_encrypt(ctx.get(), 8, out, in); },
        [ctx](const uint8_t* in, uint8_t* out) { cast128_decrypt(ctx.get(), 8, out, in); });
}

// Random keys of one size: every block checked both ways, and the five modes for a few keys.
void CompareRandomKeys(TDCP_blockcipher& cipher, uint32_t bits, int keys,
                       const std::function<std::unique_ptr<RefBlock>(const std::vector<uint8_t>&)>& reference,
                       std::mt19937& rng) {
    for (int n = 0; n < keys; ++n) {
        const std::vector<uint8_t> key = RandomVector(rng, (bits + 7) / 8);
        SCOPED_TRACE("key " + ToHex(key) + " bits " + std::to_string(bits));
        auto ref = reference(key);
        cipher.Init(key.data(), bits, nullptr);
        for (int b = 0; b < 8; ++b)
            ExpectBlockMatchesReference(cipher, *ref, rng);
        if (n < 3)
            ExpectModesMatchReference(cipher, *ref, rng);
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(Des, MatchesLibgcryptOnRandomKeys) {
    std::mt19937 rng(1);
    TDCP_des des;
    CompareRandomKeys(
        des, 64, 200, [](const std::vector<uint8_t>& k) { return GcryptBlock(GCRY_CIPHER_DES, k); }, rng);
}

TEST(TripleDes, MatchesLibgcryptAtEveryFileKeySize) {
    std::mt19937 rng(2);
    TDCP_3des des3;
    for (uint32_t bits : {128u, 160u, 192u})
        CompareRandomKeys(
            des3, bits, 100,
            [bits](const std::vector<uint8_t>& k) { return GcryptBlock(GCRY_CIPHER_3DES, TripleDesKeys(k, bits)); },
            rng);
}

TEST(Cast128, MatchesLibgcryptWith128BitKeys) {
    std::mt19937 rng(3);
    TDCP_cast128 cast;
    CompareRandomKeys(
        cast, 128, 200, [](const std::vector<uint8_t>& k) { return GcryptBlock(GCRY_CIPHER_CAST5, k); }, rng);
}

TEST(Cast128, ShortKeysMatchNettleZeroFilled) {
    // Every size the base accepts below 128 bits: whole bytes only, zero-filled to the
    // reference's minimum of 5 bytes, 12 rounds up to 10 bytes and 16 above.
    std::mt19937 rng(4);
    TDCP_cast128 cast;
    for (uint32_t bits = 4; bits < 128; bits += 4)
        CompareRandomKeys(
            cast, bits, 8,
            [bits](const std::vector<uint8_t>& k) {
                return NettleCast(WholeBytes(k, bits, std::max<size_t>(bits / 8, CAST5_MIN_KEY_SIZE)));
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

TEST(Des, ParityBitsAreIgnored) {
    std::mt19937 rng(5);
    TDCP_des des;
    TDCP_3des des3;
    for (int n = 0; n < 50; ++n) {
        const std::vector<uint8_t> key = RandomVector(rng, 24), pt = RandomVector(rng, 8);
        std::vector<uint8_t> flipped = key;
        for (auto& byte : flipped)
            byte ^= static_cast<uint8_t>(rng() & 1);
        std::vector<uint8_t> a(8), b(8);
        des.Init(key.data(), 64, nullptr);
        des.EncryptECB(pt.data(), a.data());
        des.Init(flipped.data(), 64, nullptr);
        des.EncryptECB(pt.data(), b.data());
        EXPECT_EQ(ToHex(a), ToHex(b)) << ToHex(key) << " vs " << ToHex(flipped);
        des3.Init(key.data(), 192, nullptr);
        des3.EncryptECB(pt.data(), a.data());
        des3.Init(flipped.data(), 192, nullptr);
        des3.EncryptECB(pt.data(), b.data());
        EXPECT_EQ(ToHex(a), ToHex(b)) << ToHex(key) << " vs " << ToHex(flipped);
    }
}

TEST(Des, KeysShorterThan64BitsUseTheirWholeBytesZeroFilled) {
    std::mt19937 rng(6);
    const std::vector<uint8_t> key = RandomVector(rng, 8), pt = RandomVector(rng, 8);
    TDCP_des des;
    for (uint32_t bits : {4u, 8u, 36u, 56u, 60u}) {
        const std::vector<uint8_t> padded = WholeBytes(key, bits, 8);
        std::vector<uint8_t> ours(8), theirs(8);
        des.Init(key.data(), bits, nullptr);
        des.EncryptECB(pt.data(), ours.data());
        GcryptBlock(GCRY_CIPHER_DES, padded)->Encrypt(pt.data(), theirs.data());
        EXPECT_EQ(ToHex(ours), ToHex(theirs)) << bits;
    }
}

TEST(TripleDes, OddKeySizesFollowTheZeroFilledWorkingCopy) {
    // Up to 128 bits K3 is K1, whatever K2 holds; above, K3 comes from bytes 16-23 of the
    // zero-filled copy, so 132 bits give an all-zero K3 and 64 bits an all-zero K2.
    std::mt19937 rng(7);
    TDCP_3des des3;
    for (uint32_t bits : {8u, 64u, 100u, 132u, 168u, 188u}) {
        CompareRandomKeys(
            des3, bits, 4,
            [bits](const std::vector<uint8_t>& k) { return GcryptBlock(GCRY_CIPHER_3DES, TripleDesKeys(k, bits)); },
            rng);
    }
}

TEST(TripleDes, EqualKeysGiveSingleDes) {
    std::mt19937 rng(8);
    const std::vector<uint8_t> k = RandomVector(rng, 8);
    std::vector<uint8_t> kkk;
    for (int i = 0; i < 3; ++i)
        kkk.insert(kkk.end(), k.begin(), k.end());
    TDCP_des des;
    TDCP_3des des3;
    des.Init(k.data(), 64, nullptr);
    auto single = MakeRefBlock(
        8, [&](const uint8_t* in, uint8_t* out) { des.EncryptECB(in, out); },
        [&](const uint8_t* in, uint8_t* out) { des.DecryptECB(in, out); });
    for (uint32_t bits : {128u, 192u}) {
        des3.Init(kkk.data(), bits, nullptr);
        for (int b = 0; b < 16; ++b)
            ExpectBlockMatchesReference(des3, *single, rng);
    }
}

}  // namespace
