// SPDX-License-Identifier: GPL-3.0-or-later
// The five chaining modes of the block-cipher base, checked with a small test-only cipher:
// against modes composed from its single-block function, the worked CBC example, splits on and
// off block boundaries, in-place calls, the counter wrap, the null IV and the string operations.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "crypto/cipher/base64.h"
#include "tests/support/reference.h"
#include "tests/support/toy_cipher.h"
#include "tests/support/vectors.h"

namespace {

// Key sizes are passed in bits, so 128 takes all 16 bytes and the Burn test's 64 takes the first
// 8.
const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The toy cipher with a batch entry of its own, as the real ciphers have. It works through a
// batch from the last block to the first, so a mode that hands it overlapping buffers, or that
// relies on the order of the blocks, gets wrong bytes; and it counts the blocks that reach it
// one at a time and in batches.
template <typename Base, uint32_t N>
class BatchToy : public toy::ToyCipher<Base, N> {
    using Toy = toy::ToyCipher<Base, N>;

public:
    // Counts the call, then names the base class explicitly, which bypasses virtual dispatch and
    // runs the toy cipher itself.
    void EncryptECB(const void* in, void* out) override {
        ++single;
        Toy::EncryptECB(in, out);
    }
    void DecryptECB(const void* in, void* out) override {
        ++single;
        Toy::DecryptECB(in, out);
    }
    void EncryptBlocks(const void* in, void* out, uint32_t count) override { Batch(in, out, count, true); }
    void DecryptBlocks(const void* in, void* out, uint32_t count) override { Batch(in, out, count, false); }

    // Running totals: direct single-block calls, calls to the batch entry, and blocks summed over
    // those calls. Nothing here resets them, so a test must clear what it does not want counted.
    uint32_t single = 0, batches = 0, batched = 0;

private:
    void Batch(const void* in, void* out, uint32_t count, bool encrypt) {
        ++batches;
        batched += count;
        // The index is unsigned, so it is tested before being decremented: a count of 3 visits 2,
        // 1, 0, and a count of 0 visits nothing. Going backwards, output placed one block before
        // the input would overwrite block i-1 before it is read, while exact in-place use stays
        // correct.
        for (uint32_t i = count; i-- > 0;) {
            const auto* from = static_cast<const uint8_t*>(in) + i * N;
            auto* to = static_cast<uint8_t*>(out) + i * N;
            // The qualified calls keep batched blocks out of the single counter, since the
            // overrides above would increment it.
            if (encrypt)
                Toy::EncryptECB(from, to);
            else
                Toy::DecryptECB(from, to);
        }
    }
};

TEST(BlockModes, AllModesMatchTheComposedReferenceForBothBlockSizes) {
    // A fixed seed makes the random data, and so any failure, repeatable.
    std::mt19937 rng(11);
    toy::Toy64 c64;
    c64.Init(kKey, 128, nullptr);
    auto r64 = toy::Reference<8>(kKey);
    ExpectModesMatchReference(c64, *r64, rng);
    toy::Toy128 c128;
    c128.Init(kKey, 128, nullptr);
    auto r128 = toy::Reference<16>(kKey);
    ExpectModesMatchReference(c128, *r128, rng);
}

// Runs the same comparison as the previous test, but with the reversed batch entry in place, so a
// mode must save whatever ciphertext it still needs before handing blocks over.
TEST(BlockModes, ModesOverABatchEntryMatchTheComposedReference) {
    std::mt19937 rng(16);
    BatchToy<TDCP_blockcipher64, 8> c64;
    c64.Init(kKey, 128, nullptr);
    auto r64 = toy::Reference<8>(kKey);
    ExpectModesMatchReference(c64, *r64, rng);
    BatchToy<TDCP_blockcipher128, 16> c128;
    c128.Init(kKey, 128, nullptr);
    auto r128 = toy::Reference<16>(kKey);
    ExpectModesMatchReference(c128, *r128, rng);
}

// CBC and block-CFB decryption and CTR both ways send every whole block through the batch entry,
// a group of at most kBatchBytes at a time; only a partial tail takes a single block.
TEST(BlockModes, IndependentBlocksGoThroughTheBatchEntryInGroups) {
    // Full 16-byte blocks that fit in one batch.
    constexpr uint32_t group = TDCP_blockcipher::kBatchBytes / 16;
    // One block, both sides of an exact group, and several groups with a remainder; each is run
    // with and without a 5-byte tail.
    for (uint32_t blocks : {1u, group - 1, group, group + 1, 3 * group + 2}) {
        for (uint32_t tail : {0u, 5u}) {
            const uint32_t size = blocks * 16 + tail;
            std::vector<uint8_t> buf(size, 0x5A);
            struct Case {
                TDCP_ciphermode mode;
                bool encrypt;
            };
            // CBC and block-CFB encryption are left out because each block there needs the
            // previous ciphertext, so the blocks cannot be handed over together.
            for (Case k : {Case{cmCBC, false}, Case{cmCFBblock, false}, Case{cmCTR, true}, Case{cmCTR, false}}) {
                SCOPED_TRACE("mode " + std::to_string(k.mode) + (k.encrypt ? " encrypt " : " decrypt ") +
                             std::to_string(blocks) + " blocks + " + std::to_string(tail));
                BatchToy<TDCP_blockcipher128, 16> c;
                c.Init(kKey, 128, kKey);
                c.SetCipherMode(k.mode);
                // Drops any single-block calls made during setup, leaving only those of the
                // message.
                c.single = 0;
                // Input and output are the same buffer, and it keeps its changed contents from
                // case to case. That does no harm, as only the counters are checked.
                if (k.encrypt)
                    c.Encrypt(buf.data(), buf.data(), size);
                else
                    c.Decrypt(buf.data(), buf.data(), size);
                EXPECT_EQ(c.batched, blocks);
                // Division rounded up: a full group gives (2 * group - 1) / group = 1 batch, and
                // one block more gives 2 * group / group = 2.
                EXPECT_EQ(c.batches, (blocks + group - 1) / group);
                // A tail costs one single-block call for its keystream, whichever direction the
                // mode runs in.
                EXPECT_EQ(c.single, tail ? 1u : 0u);
            }
        }
    }
}

TEST(BlockModes, WorkedCbcExampleWithStreamStyleTail) {
    std::mt19937 rng(12);
    toy::Toy128 c;
    const auto iv = RandomVector(rng, 16);
    const auto p = RandomVector(rng, 20);
    // No mode is set after Init, so this relies on CBC being the default. The 20 bytes make one
    // full block and a 4-byte tail.
    c.Init(kKey, 128, iv.data());
    std::vector<uint8_t> out(20);
    c.Encrypt(p.data(), out.data(), 20);
    // C1 = E(P1 xor IV); C2 = P2 xor first 4 bytes of E(C1).
    uint8_t x[16], c1[16], ec1[16];
    for (int i = 0; i < 16; ++i)
        x[i] = p[i] ^ iv[i];
    toy::EncryptBlock<16>(kKey, x, c1);
    // E(C1) is both the keystream for the tail and the chaining value left afterwards, so it is
    // kept whole although only 4 bytes are used on the data.
    toy::EncryptBlock<16>(kKey, c1, ec1);
    EXPECT_EQ(ToHex(out.data(), 16), ToHex(c1, 16));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[16 + i], p[16 + i] ^ ec1[i]);
    uint8_t cv[16];
    c.GetIV(cv);
    EXPECT_EQ(ToHex(cv, 16), ToHex(ec1, 16)) << "CV ends as E(C1)";
    // Decryption from the same IV restores the message and leaves the same CV.
    c.SetIV(iv.data());
    std::vector<uint8_t> back(20);
    // The tail is undone with the same E(C1), which decryption can compute because C1 is in the
    // ciphertext.
    c.Decrypt(out.data(), back.data(), 20);
    EXPECT_EQ(back, p);
    c.GetIV(cv);
    EXPECT_EQ(ToHex(cv, 16), ToHex(ec1, 16));
}

TEST(BlockModes, SplitsOnBlockBoundariesChangeNothingButSplitsInsideABlockDo) {
    std::mt19937 rng(13);
    toy::Toy128 c;
    const auto iv = RandomVector(rng, 16);
    const auto data = RandomVector(rng, 32);
    c.Init(kKey, 128, iv.data());
    for (TDCP_ciphermode mode : {cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR}) {
        SCOPED_TRACE(static_cast<int>(mode));
        c.SetCipherMode(mode);
        std::vector<uint8_t> whole(32), split(32), inside(32);
        c.SetIV(iv.data());
        c.Encrypt(data.data(), whole.data(), 32);
        c.SetIV(iv.data());
        // The second call gets no new IV; it continues from the chaining value the first one left,
        // which is what makes the two halves join up.
        c.Encrypt(data.data(), split.data(), 16);
        c.Encrypt(data.data() + 16, split.data() + 16, 16);
        EXPECT_EQ(whole, split);
        c.SetIV(iv.data());
        // The 4-byte tail uses up a whole keystream block, so the next call starts on a fresh one.
        // In CTR, byte 20 is then masked with byte 0 of the third counter block instead of byte 4
        // of the second. The first 20 bytes are unaffected, so the comparison starts after them.
        c.Encrypt(data.data(), inside.data(), 20);
        c.Encrypt(data.data() + 20, inside.data() + 20, 12);
        // CFB-8 moves its chaining value on by one byte at a time, so it has no tail to round off.
        if (mode == cmCFB8bit)
            EXPECT_EQ(whole, inside) << "CFB-8 is the same for any split";
        else
            EXPECT_NE(ToHex(whole.data() + 20, 12), ToHex(inside.data() + 20, 12));
    }
}

TEST(BlockModes, ZeroSizeTouchesNothingAndShortMessagesAreTailOnly) {
    std::mt19937 rng(14);
    toy::Toy64 c;
    const auto iv = RandomVector(rng, 8);
    c.Init(kKey, 128, iv.data());
    uint8_t before[8], after[8], out[8] = {0xEE};
    c.GetIV(before);
    // A zero size must leave both the chaining value and the marker byte in the buffer as they
    // were.
    c.Encrypt(out, out, 0);
    c.GetIV(after);
    EXPECT_EQ(ToHex(before, 8), ToHex(after, 8));
    EXPECT_EQ(out[0], 0xEE);
    const uint8_t msg[3] = {0x10, 0x20, 0x30};
    c.Encrypt(msg, out, 3);
    uint8_t e[8];
    // With less than one block there is no ciphertext to chain from, so the keystream is E(IV).
    toy::EncryptBlock<8>(kKey, iv.data(), e);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out[i], msg[i] ^ e[i]);
    c.GetIV(after);
    // The whole of E(IV) becomes the chaining value, not just the 3 bytes that were used.
    EXPECT_EQ(ToHex(after, 8), ToHex(e, 8));
}

TEST(BlockModes, NullIvIsTheEncryptedZeroBlockAndGetIvReturnsTheChainingValue) {
    toy::Toy128 a, b;
    a.Init(kKey, 128, nullptr);
    b.Init(kKey, 128, nullptr);
    uint8_t ivA[16], ivB[16], zero[16] = {}, expect[16];
    a.GetIV(ivA);
    b.GetIV(ivB);
    // The default IV therefore depends on the key, and two ciphers with the same key start out
    // alike.
    toy::EncryptBlock<16>(kKey, zero, expect);
    EXPECT_EQ(ToHex(ivA, 16), ToHex(expect, 16));
    EXPECT_EQ(ToHex(ivA, 16), ToHex(ivB, 16));
    uint8_t block[16] = {7}, ct[16];
    a.Encrypt(block, ct, 16);
    // GetIV reports the running value, not the IV that was set, so a caller who wants to restart
    // must keep its own copy.
    a.GetIV(ivA);
    EXPECT_EQ(ToHex(ivA, 16), ToHex(ct, 16)) << "after one CBC block, GetIV gives that ciphertext";
}

TEST(BlockModes, CounterWrapsAndAdvancesAfterATail) {
    toy::Toy64 c;
    const std::vector<uint8_t> ones(8, 0xFF);
    // One step from the all-ones counter has to carry through all 8 bytes and end at zero.
    c.Init(kKey, 128, ones.data());
    c.SetCipherMode(cmCTR);
    uint8_t buf[8] = {}, cv[8];
    c.Encrypt(buf, buf, 8);
    c.GetIV(cv);
    EXPECT_EQ(ToHex(cv, 8), "0000000000000000");
    // Three bytes still consume a whole counter value, so the counter goes from 0 to 1.
    c.Encrypt(buf, buf, 3);
    c.GetIV(cv);
    EXPECT_EQ(ToHex(cv, 8), "0000000000000001");
    // The last byte is the least significant: 01FF plus one is 0200, which shows the carry moving
    // towards the front.
    const std::vector<uint8_t> carry = {0, 0, 0, 0, 0, 0, 0x01, 0xFF};
    c.SetIV(carry.data());
    c.Encrypt(buf, buf, 8);
    c.GetIV(cv);
    EXPECT_EQ(ToHex(cv, 8), "0000000000000200");
}

TEST(BlockModes, StringOperationsAlwaysUseCfb8WhateverTheMode) {
    toy::Toy128 c;
    std::mt19937 rng(15);
    const auto iv = RandomVector(rng, 16);
    c.Init(kKey, 128, iv.data());
    const std::string text = "The quick brown fox";
    c.SetCipherMode(cmCBC);
    const std::string a = c.EncryptString(text);
    // The first string moved the chaining value on, so the IV is set again before each operation;
    // otherwise the results would differ for that reason alone.
    c.SetIV(iv.data());
    c.SetCipherMode(cmCTR);
    const std::string b = c.EncryptString(text);
    EXPECT_EQ(a, b);
    auto ref = toy::Reference<16>(kKey);
    // Equal results only show that the mode is ignored; the reference shows that CFB-8 is what
    // runs, with Base64 applied to its raw output.
    const auto expect = RefModeEncrypt(*ref, cmCFB8bit, iv, std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(a, EncodeBase64Text(std::string(expect.begin(), expect.end())));
    c.SetIV(iv.data());
    // The mode is still CTR here, so decryption has to ignore it too.
    EXPECT_EQ(c.DecryptString(a), text);
    c.SetIV(iv.data());
    // The o with umlaut is outside ASCII, so the round trip also covers a code unit that plain
    // text would not.
    const std::u16string wide = u"W\u00f6rter";
    const std::u16string enc = c.EncryptUnicodeString(wide);
    c.SetIV(iv.data());
    EXPECT_EQ(c.DecryptUnicodeString(enc), wide);
}

template <typename Toy, size_t N>
void ExpectBurnFillsIvAndChainingValue() {
    Toy c;
    uint8_t iv[N], data[3 * N + 1];
    for (size_t i = 0; i < N; ++i)
        iv[i] = static_cast<uint8_t>(i + 1);
    std::memset(data, 0x5C, sizeof(data));
    c.Init(kKey, 64, iv);
    c.Encrypt(data, data, sizeof(data));  // CV moves away from the IV
    ASSERT_NE(std::vector<uint8_t>(c.StoredIV(), c.StoredIV() + N), std::vector<uint8_t>(N, 0xFF));
    c.Burn();
    EXPECT_EQ(std::vector<uint8_t>(c.StoredIV(), c.StoredIV() + N), std::vector<uint8_t>(N, 0xFF)) << N;
    EXPECT_EQ(std::vector<uint8_t>(c.StoredCV(), c.StoredCV() + N), std::vector<uint8_t>(N, 0xFF)) << N;
    EXPECT_FALSE(c.Initialized());
}

TEST(BlockModes, BurnFillsIvAndChainingValueAndRefusesFurtherUse) {
    ExpectBurnFillsIvAndChainingValue<toy::Toy64, 8>();
    ExpectBurnFillsIvAndChainingValue<toy::Toy128, 16>();
    toy::Toy64 c;
    c.Init(kKey, 64, nullptr);
    c.Burn();
    uint8_t iv[8];
    try {
        c.GetIV(iv);
        FAIL();
    } catch (const EDCP_blockcipher& e) {
        EXPECT_STREQ(e.what(), "Cipher not initialized");
    }
    for (auto mode : {cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR}) {
        c.SetCipherMode(mode);
        EXPECT_THROW(c.Encrypt(iv, iv, 0), EDCP_blockcipher);
        EXPECT_THROW(c.Decrypt(iv, iv, 0), EDCP_blockcipher);
    }
}

}  // namespace
