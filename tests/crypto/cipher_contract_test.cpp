// SPDX-License-Identifier: GPL-3.0-or-later
// What every cipher in the list of algorithms promises, whatever its algorithm: identity,
// key-size limits, "Cipher not initialized" before Init and after Burn (the single-block calls of
// a block cipher included), in-place calls, Reset, and its own SelfTest.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <typeinfo>
#include <vector>

#include "crypto/registry.h"
#include "tests/support/reference.h"
#include "tests/support/vectors.h"

// Shows a class reference by its list name in test output.
void PrintTo(const TDCP_cipherclass& c, std::ostream* os) {
    *os << c.GetAlgorithm();
}

namespace {

// Each test takes one class reference from the list as its parameter and builds its own cipher
// from it, so no key or chaining state passes between tests. Expected identities and limits come
// from the class reference, observed ones from the instance. Checks that apply to block ciphers
// alone sit behind a dynamic_cast and are skipped when it gives null; BlockCipherContract runs on
// the block cipher list and requires that cast to succeed.
class CipherContract : public ::testing::TestWithParam<TDCP_cipherclass> {
protected:
    // Create() hands over a raw pointer; owning it here destroys the cipher even when a failed
    // ASSERT or an exception ends the test early.
    std::unique_ptr<TDCP_cipher> Make() { return std::unique_ptr<TDCP_cipher>(GetParam().Create()); }
};

TEST_P(CipherContract, InstanceReportsItsClassIdentity) {
    auto c = Make();
    EXPECT_EQ(c->Id(), GetParam().GetId());
    EXPECT_EQ(c->Algorithm(), GetParam().GetAlgorithm());
    EXPECT_EQ(c->MaxKeySize(), GetParam().GetMaxKeySize());
    // The setters can be called but must change nothing: each read below still has to give the
    // class's own value.
    c->SetId(12345);
    c->SetMaxKeySize(1);
    c->SetAlgorithm("other");
    EXPECT_EQ(c->Id(), GetParam().GetId());
    EXPECT_EQ(c->MaxKeySize(), GetParam().GetMaxKeySize());
    EXPECT_EQ(c->Algorithm(), GetParam().GetAlgorithm());
    if (auto* b = dynamic_cast<TDCP_blockcipher*>(c.get())) {
        EXPECT_EQ(b->BlockSize(), GetParam().GetBlockSize());
        b->SetBlockSize(1);
        EXPECT_EQ(b->BlockSize(), GetParam().GetBlockSize());
        EXPECT_EQ(b->CipherMode(), cmCBC);
    }
    EXPECT_FALSE(c->Initialized());
}

// The class reference an instance gives is its own: the job asks it whether the cipher is a block
// cipher (it must agree with the instance's real type) and makes a second instance from it.
TEST_P(CipherContract, InstanceGivesItsOwnClassReference) {
    auto c = Make();
    const TDCP_cipherclass cls = c->ClassType();
    EXPECT_EQ(cls.GetId(), GetParam().GetId());
    EXPECT_EQ(cls.GetAlgorithm(), GetParam().GetAlgorithm());
    EXPECT_EQ(cls.GetMaxKeySize(), GetParam().GetMaxKeySize());
    EXPECT_EQ(cls.GetBlockSize(), GetParam().GetBlockSize());
    EXPECT_EQ(cls.IsBlockCipher(), dynamic_cast<TDCP_blockcipher*>(c.get()) != nullptr);
    EXPECT_EQ(AsBlockCipher(*c), dynamic_cast<TDCP_blockcipher*>(c.get()));
    std::unique_ptr<TDCP_cipher> twin(cls.Create());
    const TDCP_cipher& made = *twin;
    const TDCP_cipher& original = *c;
    EXPECT_EQ(typeid(made), typeid(original));
}

TEST_P(CipherContract, SelfTestPasses) {
    EXPECT_TRUE(GetParam().SelfTest());
}

// Shared by the states before Init and after Burn, which must look the same to a caller. The IV
// calls and Reset exist for this check only on block ciphers.
void ExpectNotInitialized(TDCP_cipher& c) {
    uint8_t buf[32] = {};
    try {
        // A length of 0 must raise too, so the key check cannot depend on there being data to
        // process.
        c.Encrypt(buf, buf, 0);
        FAIL() << "Encrypt did not raise";
    } catch (const EDCP_cipher& e) {
        EXPECT_STREQ(e.what(), "Cipher not initialized");
    }
    EXPECT_THROW(c.Decrypt(buf, buf, 16), EDCP_cipher);
    if (auto* b = dynamic_cast<TDCP_blockcipher*>(&c)) {
        EXPECT_THROW(b->GetIV(buf), EDCP_blockcipher);
        EXPECT_THROW(b->SetIV(buf), EDCP_blockcipher);
        EXPECT_THROW(b->Reset(), EDCP_blockcipher);
    }
}

TEST_P(CipherContract, RefusesToWorkBeforeInitAndAfterBurn) {
    auto c = Make();
    ExpectNotInitialized(*c);
    std::vector<uint8_t> key(256, 0x5A);
    // The cap keeps the size legal for a cipher whose maximum is below 64 bits.
    c->Init(key.data(), static_cast<uint32_t>(std::min(64, GetParam().GetMaxKeySize())), nullptr);
    EXPECT_TRUE(c->Initialized());
    c->Burn();
    EXPECT_FALSE(c->Initialized());
    ExpectNotInitialized(*c);
}

TEST_P(CipherContract, KeySizeLimits) {
    auto c = Make();
    // The loop below reads up to max / 8 bytes of this buffer, so 256 bytes cover a maximum of
    // 2048 bits.
    std::vector<uint8_t> key(256, 0x11);
    const uint32_t max = static_cast<uint32_t>(GetParam().GetMaxKeySize());
    // 0 is empty, 2 and 7 are not multiples of 4, and the last two lie just past the limit: 260
    // and 264 for a maximum of 256.
    for (uint32_t bad : {0u, 2u, 7u, max + 4, max + 8}) {
        try {
            c->Init(key.data(), bad, nullptr);
            FAIL() << "size " << bad << " accepted";
        } catch (const EDCP_cipher& e) {
            EXPECT_STREQ(e.what(), "Invalid key size") << bad;
        }
        EXPECT_FALSE(c->Initialized());
    }
    // Every multiple of 8 up to the maximum is a usable key.
    for (uint32_t bits = 8; bits <= max; bits += 8) {
        c->Init(key.data(), bits, nullptr);
        EXPECT_TRUE(c->Initialized()) << bits;
    }
    // A rejected size burns an earlier key.
    c->Init(key.data(), 8, nullptr);
    EXPECT_THROW(c->Init(key.data(), 0, nullptr), EDCP_cipher);
    EXPECT_FALSE(c->Initialized());
}

TEST_P(CipherContract, InPlaceEqualsSeparateBuffersAndResetRestarts) {
    auto c = Make();
    std::mt19937 rng(7);
    std::vector<uint8_t> key = RandomVector(rng, 64);
    // 1000 bytes are 125 whole blocks of 8 bytes, but 62 blocks of 16 and 8 bytes over, so ciphers
    // with 128-bit blocks also go through their handling of a partial last block.
    std::vector<uint8_t> data = RandomVector(rng, 1000);
    std::vector<uint8_t> out(data.size());
    c->Init(key.data(), static_cast<uint32_t>(std::min(128, GetParam().GetMaxKeySize())), nullptr);
    c->Encrypt(data.data(), out.data(), static_cast<uint32_t>(data.size()));
    EXPECT_NE(out, data);
    // Encrypt moves the keystream or chaining state on. Without going back to the state after
    // Init, the second encryption would differ from the first and the decryption below would not
    // return the data.
    c->Reset();
    std::vector<uint8_t> inplace = data;
    c->Encrypt(inplace.data(), inplace.data(), static_cast<uint32_t>(inplace.size()));
    EXPECT_EQ(inplace, out);
    c->Reset();
    c->Decrypt(inplace.data(), inplace.data(), static_cast<uint32_t>(inplace.size()));
    EXPECT_EQ(inplace, data);
}

TEST_P(CipherContract, EncryptedFileKeySizesAreAccepted) {
    // Every key length the file job can derive: min(MaxKeySize, HashSize) over the hash sizes.
    auto c = Make();
    std::vector<uint8_t> key(64, 0xA5);
    for (int hashBits : {128, 160, 192, 256, 384, 512}) {
        // For a maximum of 448 the sizes tried are 128, 160, 192, 256, 384 and, capped from 512,
        // 448.
        const uint32_t bits = static_cast<uint32_t>(std::min(hashBits, GetParam().GetMaxKeySize()));
        EXPECT_NO_THROW(c->Init(key.data(), bits, nullptr)) << bits;
    }
}

// Google Test allows only letters, digits and underscores in these names and needs them unique, so
// two algorithms must not differ in punctuation alone. A leading digit gets a "C": "3DES" becomes
// "C3DES".
std::string Name(const ::testing::TestParamInfo<TDCP_cipherclass>& info) {
    std::string n;
    for (char ch : info.param.GetAlgorithm())
        if (std::isalnum(static_cast<unsigned char>(ch)))
            n += ch;
    return std::isdigit(static_cast<unsigned char>(n[0])) ? "C" + n : n;
}

INSTANTIATE_TEST_SUITE_P(Registry, CipherContract, ::testing::ValuesIn(CipherClasses()), Name);

// A separate suite over block ciphers only; it inherits Make(), but the CipherContract tests are
// not run again under it.
class BlockCipherContract : public CipherContract {};

// EncryptECB and DecryptECB check the key themselves: before Init and after Burn they raise
// "Cipher not initialized" and leave the output, separate or in place, as it was.
TEST_P(BlockCipherContract, SingleBlockCallsNeedAKey) {
    auto c = Make();
    auto* b = dynamic_cast<TDCP_blockcipher*>(c.get());
    ASSERT_NE(b, nullptr);
    const size_t n = static_cast<size_t>(GetParam().GetBlockSize() / 8);
    const std::vector<uint8_t> key(32, 0x3C), in(n, 0x11), untouched(n, 0xA5);
    // The order matters, as both passes share one object: the first sees it never keyed, the
    // second after a key was set, used and burned.
    for (bool burned : {false, true}) {
        SCOPED_TRACE(burned ? "after Burn" : "before Init");
        if (burned) {
            b->Init(key.data(), static_cast<uint32_t>(std::min(128, GetParam().GetMaxKeySize())), nullptr);
            std::vector<uint8_t> used(n);
            b->EncryptECB(in.data(), used.data());
            b->Burn();
        }
        for (bool encrypt : {true, false}) {
            SCOPED_TRACE(encrypt ? "EncryptECB" : "DecryptECB");
            auto block = [&](const void* from, void* to) {
                encrypt ? b->EncryptECB(from, to) : b->DecryptECB(from, to);
            };
            std::vector<uint8_t> out = untouched, inplace = in;
            try {
                block(in.data(), out.data());
                // Unlike FAIL, this does not leave the test, so the buffer checks and the
                // remaining combinations still run.
                ADD_FAILURE() << "ran without a key";
            } catch (const EDCP_blockcipher& e) {
                EXPECT_STREQ(e.what(), "Cipher not initialized");
            }
            EXPECT_EQ(out, untouched);
            EXPECT_THROW(block(inplace.data(), inplace.data()), EDCP_blockcipher);
            EXPECT_EQ(inplace, in);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Registry, BlockCipherContract, ::testing::ValuesIn(BlockCipherClasses()), Name);

}  // namespace
