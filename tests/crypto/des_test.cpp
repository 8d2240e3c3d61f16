// SPDX-License-Identifier: GPL-3.0-or-later
// DES and Triple DES: libgcrypt on random keys at every size the file job derives and at odd
// sizes, the parity bits, short keys zero-filled, and Triple DES with three equal keys.
#include <gcrypt.h>
#include <gtest/gtest.h>

#include <random>

#include "crypto/blockciphers/des.h"
#include "tests/support/reference.h"
#include "tests/support/vectors.h"

namespace {

// Triple DES as K1|K2|K3 for a reference that always takes three keys.
std::vector<uint8_t> TripleDesKeys(const std::vector<uint8_t>& key, uint32_t bits) {
    std::vector<uint8_t> k = KeyWholeBytes(key, bits, 24);
    if (bits <= 128)
        std::copy_n(k.begin(), 8, k.begin() + 16);  // K3 = K1
    return k;
}

TEST(Des, MatchesLibgcryptOnRandomKeys) {
    std::mt19937 rng(1);
    TDCP_des des;
    ExpectMatchesReferenceOnRandomKeys(
        des, 64, 200, [](const std::vector<uint8_t>& k) { return GcryptBlock(GCRY_CIPHER_DES, k); }, rng);
}

TEST(TripleDes, MatchesLibgcryptAtEveryFileKeySize) {
    std::mt19937 rng(2);
    TDCP_3des des3;
    for (uint32_t bits : {128u, 160u, 192u})
        ExpectMatchesReferenceOnRandomKeys(
            des3, bits, 100,
            [bits](const std::vector<uint8_t>& k) { return GcryptBlock(GCRY_CIPHER_3DES, TripleDesKeys(k, bits)); },
            rng);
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
        const std::vector<uint8_t> padded = KeyWholeBytes(key, bits, 8);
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
        ExpectMatchesReferenceOnRandomKeys(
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
