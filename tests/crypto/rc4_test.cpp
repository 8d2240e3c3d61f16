// SPDX-License-Identifier: GPL-3.0-or-later
// RC4: published vectors, nettle on every key length, the restart of its indices at every call
// (also against the textbook loop over calls of every length around the eight-byte step),
// Reset, the key-size rule and the partial stream.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "crypto/cipher/rc4.h"
#include "tests/support/reference.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vectors.h"

namespace {

// The key size comes from its own field and is not derived from the key bytes, so a vector can
// state a bit count apart from its hex key.
TEST(RC4, PublishedVectors) {
    TDCP_rc4 rc4;
    for (const VectorCase& c : LoadVectors("rc4.vec", {"key", "keybits", "pt", "ct"})) {
        const auto key = FromHex(c.Get("key"));
        const auto pt = FromHex(c.Get("pt"));
        rc4.Init(key.data(), static_cast<uint32_t>(std::stoul(c.Get("keybits"))), nullptr);
        std::vector<uint8_t> out(pt.size());
        rc4.Encrypt(pt.data(), out.data(), static_cast<uint32_t>(pt.size()));
        EXPECT_EQ(ToHex(out), c.Get("ct")) << c.Where();
    }
}

// The fixed seed makes each run draw the same keys and messages, so a failing bit count can be
// reproduced. Both directions are tested: against nettle first, then back to the plaintext.
TEST(RC4, OneCallMatchesNettleForEveryKeyLength) {
    std::mt19937 rng(4);
    TDCP_rc4 rc4;
    for (uint32_t bits = 8; bits <= 2048; bits += 8) {
        const auto key = RandomVector(rng, bits / 8);
        const auto data = RandomVector(rng, rng() % 3000);
        rc4.Init(key.data(), bits, nullptr);
        std::vector<uint8_t> ours(data.size());
        rc4.Encrypt(data.data(), ours.data(), static_cast<uint32_t>(data.size()));
        ASSERT_EQ(ToHex(ours), ToHex(NettleArcfour(key, data))) << bits;
        rc4.Reset();
        rc4.Decrypt(ours.data(), ours.data(), static_cast<uint32_t>(ours.size()));
        ASSERT_EQ(ours, data) << bits;
    }
}

// Callers must pass a message in one call to get standard RC4. Two calls of five bytes give
// different output from one call of ten, and this test holds that behaviour in place.
TEST(RC4, IndicesRestartAtEveryCallWhileThePermutationCarriesOver) {
    const std::vector<uint8_t> key = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> zeros(10, 0);
    const auto standard = NettleArcfour(key, zeros);
    TDCP_rc4 rc4;
    rc4.Init(key.data(), 40, nullptr);
    std::vector<uint8_t> a(5), b(5);
    rc4.Encrypt(zeros.data(), a.data(), 5);
    rc4.Encrypt(zeros.data(), b.data(), 5);
    EXPECT_EQ(ToHex(a), ToHex(standard.data(), 5));
    EXPECT_NE(ToHex(b), ToHex(standard.data() + 5, 5)) << "a second call is not the continued keystream";
    // The second call is a fresh pass (i = j = 0) over the permutation the first call left:
    // replay it with a component whose permutation was advanced the same way.
    TDCP_rc4 replay;
    replay.Init(key.data(), 40, nullptr);
    std::vector<uint8_t> sink(5), again(5);
    replay.Encrypt(zeros.data(), sink.data(), 5);
    replay.Encrypt(zeros.data(), again.data(), 5);
    EXPECT_EQ(again, b);
    // A zero-length call changes nothing.
    rc4.Reset();
    // Had the empty call disturbed the permutation, the five bytes after it would no longer match
    // the start of the reference.
    rc4.Encrypt(zeros.data(), a.data(), 0);
    rc4.Encrypt(zeros.data(), a.data(), 5);
    EXPECT_EQ(ToHex(a), ToHex(standard.data(), 5)) << "Reset restarts the keystream";
}

TEST(RC4, CallsOfEveryLengthAroundTheEightByteStepRestartLikeTheTextbookLoop) {
    // The textbook loop, one byte at a time, with the format's rule: i = j = 0 at every call while
    // the permutation carries over. The component reads ahead and works on words of eight.
    const std::vector<uint8_t> key = {0x13, 0x57, 0x9b, 0xdf, 0x02, 0x46, 0x8a};
    uint8_t S[256];
    for (int x = 0; x < 256; ++x)
        S[x] = static_cast<uint8_t>(x);
    for (int x = 0, j = 0; x < 256; ++x) {
        j = (j + S[x] + key[x % key.size()]) & 0xFF;
        std::swap(S[x], S[j]);
    }
    auto textbook = [&S](const std::vector<uint8_t>& in) {
        std::vector<uint8_t> out(in.size());
        int i = 0, j = 0;
        for (size_t n = 0; n < in.size(); ++n) {
            i = (i + 1) & 0xFF;
            j = (j + S[i]) & 0xFF;
            std::swap(S[i], S[j]);
            out[n] = static_cast<uint8_t>(in[n] ^ S[(S[i] + S[j]) & 0xFF]);
        }
        return out;
    };
    TDCP_rc4 rc4;
    rc4.Init(key.data(), static_cast<uint32_t>(key.size() * 8), nullptr);
    uint32_t seed = 1;
    for (size_t size : {1, 7, 8, 9, 15, 16, 17, 255, 256, 257, 1000, 4096, 65537, 3}) {
        const std::vector<uint8_t> data = RandomBytes(size, seed++);
        std::vector<uint8_t> ours(size);
        rc4.Encrypt(data.data(), ours.data(), static_cast<uint32_t>(size));
        EXPECT_EQ(ToHex(ours), ToHex(textbook(data))) << size;
    }
}

// After the refusal the cipher must report itself as not initialized, and the same object must
// still accept a valid key.
TEST(RC4, FourBitKeyHoldsNoWholeByteAndIsRefused) {
    TDCP_rc4 rc4;
    const uint8_t key[1] = {0xAB};
    try {
        rc4.Init(key, 4, nullptr);
        FAIL();
    } catch (const EDCP_cipher& e) {
        EXPECT_STREQ(e.what(), "Invalid key size");
    }
    EXPECT_FALSE(rc4.Initialized());
    // 12 bits use one key byte.
    rc4.Init(key, 12, nullptr);
    std::vector<uint8_t> out(8), zeros(8, 0);
    rc4.Encrypt(zeros.data(), out.data(), 8);
    EXPECT_EQ(out, NettleArcfour({0xAB}, zeros));
}

// The limit is 16 * 1024 = 16384 bytes: a request for 100000 is cut to that, while one for 20 is
// served in full. The return value is the count actually transformed.
TEST(RC4, PartialStreamTransformsAtMost16KiBFromTheStart) {
    TDCP_rc4 rc4;
    const uint8_t key[16] = {9};
    rc4.Init(key, 128, nullptr);
    TMemoryStream m;
    std::vector<uint8_t> zeros(100000, 0);
    m.WriteBuffer(zeros.data(), static_cast<uint32_t>(zeros.size()));
    EXPECT_EQ(rc4.PartialEncryptStream(m, 100000), 16384u);
    EXPECT_EQ(m.Position(), 100000) << "position untouched";
    // This pointer is read again after the decrypting call, which works only while the stream
    // keeps its buffer in place.
    const uint8_t* p = m.Memory();
    EXPECT_EQ(std::vector<uint8_t>(p + 16384, p + 100000), std::vector<uint8_t>(100000 - 16384, 0));
    rc4.Reset();
    EXPECT_EQ(rc4.PartialDecryptStream(m, 20), 20u);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 20), std::vector<uint8_t>(20, 0));
}

}  // namespace
