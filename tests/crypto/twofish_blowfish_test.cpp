// Twofish and Blowfish against nettle and libgcrypt on random keys and data at every key length
// the file job derives, with each cipher's own key-length rule applied to the key handed to the
// reference; the Blowfish refusal of a key without a whole byte; and the one-time construction
// of the shared Twofish tables when two threads construct the first instances together.
#include <gcrypt.h>
#include <gtest/gtest.h>
#include <nettle/blowfish.h>
#include <nettle/twofish.h>

#include <algorithm>
#include <barrier>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "crypto/blockciphers/blowfish.h"
#include "crypto/blockciphers/twofish.h"
#include "tests/support/reference.h"
#include "tests/support/vectors.h"

namespace {

constexpr int kKeysPerLength = 6;
constexpr int kBlocksPerKey = 16;

// The Twofish key a reference library must be given for Size bits of `key`: the whole bytes,
// then zero bytes up to 16, 24 or 32 bytes as the size in bits decides.
std::vector<uint8_t> TwofishReferenceKey(const std::vector<uint8_t>& key, uint32_t bits) {
    const size_t len = bits <= 128 ? 16 : bits <= 192 ? 24 : 32;
    std::vector<uint8_t> ref(len, 0);
    std::copy_n(key.begin(), bits / 8, ref.begin());
    return ref;
}

std::unique_ptr<RefBlock> NettleTwofish(const std::vector<uint8_t>& key) {
    auto ctx = std::make_shared<twofish_ctx>();
    twofish_set_key(ctx.get(), key.size(), key.data());
    return MakeRefBlock(
        TWOFISH_BLOCK_SIZE, [ctx](const uint8_t* in, uint8_t* out) { twofish_encrypt(ctx.get(), 16, out, in); },
        [ctx](const uint8_t* in, uint8_t* out) { twofish_decrypt(ctx.get(), 16, out, in); });
}

std::unique_ptr<RefBlock> NettleBlowfish(const std::vector<uint8_t>& key) {
    auto ctx = std::make_shared<blowfish_ctx>();
    // 0 means a weak key (two equal S-box entries); the seeds below draw none.
    EXPECT_EQ(blowfish_set_key(ctx.get(), key.size(), key.data()), 1);
    return MakeRefBlock(
        BLOWFISH_BLOCK_SIZE, [ctx](const uint8_t* in, uint8_t* out) { blowfish_encrypt(ctx.get(), 8, out, in); },
        [ctx](const uint8_t* in, uint8_t* out) { blowfish_decrypt(ctx.get(), 8, out, in); });
}

// Random keys of `bits` bits, each drawn as a full 64-byte buffer so that bytes past the key's
// length are present (and must be ignored); single blocks against every reference, then the
// five modes against the first.
template <typename Cipher, typename MakeRefs>
void CompareAtKeyLength(uint32_t bits, uint32_t seed, MakeRefs makeRefs) {
    SCOPED_TRACE("key bits " + std::to_string(bits));
    std::mt19937 rng(seed);
    Cipher cipher;
    for (int k = 0; k < kKeysPerLength; ++k) {
        const std::vector<uint8_t> key = RandomVector(rng, 64);
        SCOPED_TRACE("key " + ToHex(key.data(), (bits + 7) / 8));
        cipher.Init(key.data(), bits, nullptr);
        std::vector<std::unique_ptr<RefBlock>> refs = makeRefs(key, bits);
        ASSERT_FALSE(refs.empty());
        for (auto& ref : refs)
            for (int b = 0; b < kBlocksPerKey; ++b)
                ExpectBlockMatchesReference(cipher, *ref, rng);
        if (k == 0)
            ExpectModesMatchReference(cipher, *refs.front(), rng);
    }
}

TEST(Twofish, MatchesNettleAndGcryptAtFileKeyLengths) {
    // libgcrypt takes only 16- and 32-byte Twofish keys; nettle takes all three lengths.
    for (uint32_t bits : {128u, 160u, 192u, 256u}) {
        CompareAtKeyLength<TDCP_twofish>(bits, 1000 + bits, [](const std::vector<uint8_t>& key, uint32_t b) {
            const std::vector<uint8_t> refKey = TwofishReferenceKey(key, b);
            std::vector<std::unique_ptr<RefBlock>> refs;
            refs.push_back(NettleTwofish(refKey));
            if (refKey.size() == 16)
                refs.push_back(GcryptBlock(GCRY_CIPHER_TWOFISH128, refKey));
            else if (refKey.size() == 32)
                refs.push_back(GcryptBlock(GCRY_CIPHER_TWOFISH, refKey));
            return refs;
        });
    }
}

TEST(Blowfish, MatchesNettleAndGcryptAtFileKeyLengths) {
    for (uint32_t bits : {128u, 160u, 192u, 256u, 384u, 448u}) {
        CompareAtKeyLength<TDCP_blowfish>(bits, 2000 + bits, [](const std::vector<uint8_t>& key, uint32_t b) {
            const std::vector<uint8_t> refKey(key.begin(), key.begin() + b / 8);
            std::vector<std::unique_ptr<RefBlock>> refs;
            refs.push_back(NettleBlowfish(refKey));
            refs.push_back(GcryptBlock(GCRY_CIPHER_BLOWFISH, refKey));
            return refs;
        });
    }
}

// Sizes that are not whole bytes: Twofish takes the whole bytes and picks the length class from
// the bits (4 bits: no byte, the all-zero 128-bit key; 132 bits: 16 bytes as a 192-bit key);
// Blowfish uses the whole bytes cyclically.
TEST(TwofishBlowfish, KeySizesWithAPartialByte) {
    std::mt19937 rng(77);
    const std::vector<uint8_t> key = RandomVector(rng, 64);
    for (uint32_t bits : {4u, 132u, 196u}) {
        SCOPED_TRACE(bits);
        TDCP_twofish ours;
        ours.Init(key.data(), bits, nullptr);
        auto ref = NettleTwofish(TwofishReferenceKey(key, bits));
        for (int b = 0; b < 4; ++b)
            ExpectBlockMatchesReference(ours, *ref, rng);
    }
    for (uint32_t bits : {12u, 444u}) {
        SCOPED_TRACE(bits);
        TDCP_blowfish ours;
        ours.Init(key.data(), bits, nullptr);
        auto ref = GcryptBlock(GCRY_CIPHER_BLOWFISH, std::vector<uint8_t>(key.begin(), key.begin() + bits / 8));
        for (int b = 0; b < 4; ++b)
            ExpectBlockMatchesReference(ours, *ref, rng);
    }
}

// The single-block functions refuse to run without a key, before Init and after Burn, and leave
// the output as it was.
template <typename Cipher>
void ExpectBlockFunctionsNeedAKey() {
    Cipher cipher;
    const size_t n = Cipher::GetBlockSize() / 8;
    const std::vector<uint8_t> key(32, 0x3C), in(n, 0x11);
    for (int burned = 0; burned < 2; ++burned) {
        SCOPED_TRACE(burned ? "after Burn" : "before Init");
        if (burned) {
            cipher.Init(key.data(), 128, nullptr);
            cipher.Burn();
        }
        std::vector<uint8_t> out(n, 0xA5);
        try {
            cipher.EncryptECB(in.data(), out.data());
            ADD_FAILURE() << "EncryptECB ran without a key";
        } catch (const EDCP_blockcipher& e) {
            EXPECT_STREQ(e.what(), "Cipher not initialized");
        }
        EXPECT_THROW(cipher.DecryptECB(in.data(), out.data()), EDCP_blockcipher);
        EXPECT_EQ(out, std::vector<uint8_t>(n, 0xA5));
    }
}

TEST(TwofishBlowfish, BlockFunctionsNeedAKey) {
    ExpectBlockFunctionsNeedAKey<TDCP_twofish>();
    ExpectBlockFunctionsNeedAKey<TDCP_blowfish>();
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

// The first two instances of the process, built at the same moment from two threads; exits 0
// when both encrypt the all-zero block under the all-zero key correctly.
void ConstructFromTwoThreadsAndExit() {
    static const uint8_t kZeroKeyZeroBlock[16] = {0x9F, 0x58, 0x9F, 0x5C, 0xF6, 0x12, 0x2C, 0x32,
                                                  0xB6, 0xBF, 0xEC, 0x2F, 0x2A, 0xE8, 0xC3, 0x5A};
    std::barrier start(2);
    bool ok[2] = {false, false};
    auto work = [&](int i) {
        start.arrive_and_wait();
        TDCP_twofish cipher;
        const uint8_t key[16] = {};
        uint8_t block[16] = {};
        cipher.Init(key, 128, nullptr);
        cipher.EncryptECB(block, block);
        ok[i] = std::memcmp(block, kZeroKeyZeroBlock, 16) == 0;
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    std::exit(ok[0] && ok[1] ? 0 : 1);
}

// The shared tables must be built once, the second thread waiting for the first. The child is a
// fresh process, so no earlier test has built them already; a race shows in a thread sanitizer
// build (LOCKVANE_TSAN) as a report and a non-zero exit status of the child.
TEST(TwofishDeathTest, FirstConstructionsFromTwoThreads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ConstructFromTwoThreadsAndExit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
