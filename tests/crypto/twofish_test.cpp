// SPDX-License-Identifier: GPL-3.0-or-later
// Twofish against nettle and libgcrypt on random keys and data at every key length the file job
// derives, with its key-length rule applied to the key handed to the reference, and the one-time
// construction of its shared tables when two threads construct the first instances together.
#include <gcrypt.h>
#include <gtest/gtest.h>
#include <nettle/twofish.h>

#include <algorithm>
#include <barrier>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "crypto/blockciphers/twofish.h"
#include "tests/support/reference.h"
#include "tests/support/vectors.h"

namespace {

// The Twofish key a reference library must be given for Size bits of `key`: the whole bytes,
// then zero bytes up to 16, 24 or 32 bytes as the size in bits decides.
std::vector<uint8_t> TwofishReferenceKey(const std::vector<uint8_t>& key, uint32_t bits) {
    return KeyWholeBytes(key, bits, bits <= 128 ? 16 : bits <= 192 ? 24 : 32);
}

std::unique_ptr<RefBlock> NettleTwofish(const std::vector<uint8_t>& key) {
    auto ctx = std::make_shared<twofish_ctx>();
    twofish_set_key(ctx.get(), key.size(), key.data());
    return MakeRefBlock(
        TWOFISH_BLOCK_SIZE, [ctx](const uint8_t* in, uint8_t* out) { twofish_encrypt(ctx.get(), 16, out, in); },
        [ctx](const uint8_t* in, uint8_t* out) { twofish_decrypt(ctx.get(), 16, out, in); });
}

TEST(Twofish, MatchesNettleAndGcryptAtFileKeyLengths) {
    // libgcrypt takes only 16- and 32-byte Twofish keys; nettle takes all three lengths.
    for (uint32_t bits : {128u, 160u, 192u, 256u}) {
        ExpectMatchesReferencesAtKeyLength<TDCP_twofish>(
            bits, 1000 + bits, [](const std::vector<uint8_t>& key, uint32_t b) {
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

// Sizes that are not whole bytes: Twofish takes the whole bytes and picks the length class from
// the bits (4 bits: no byte, the all-zero 128-bit key; 132 bits: 16 bytes as a 192-bit key).
TEST(Twofish, KeySizesWithAPartialByte) {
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
