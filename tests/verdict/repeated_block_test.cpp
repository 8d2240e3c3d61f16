// SPDX-License-Identifier: GPL-3.0-or-later
// One pseudo-random block repeated (what a zeroed or constant ciphertext decrypts to) is noise;
// runs that real files hold (zeros, one colour, a short pattern of text) are not mistaken for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "verdict/RepeatedBlock.h"
#include "verdict/Verdict.h"

namespace {

// First two blocks of their own (the IV's, and one after a header of another length), then Block
// repeated to Size bytes.
std::vector<uint8_t> Repeated(const std::vector<uint8_t>& Block, size_t Size, uint32_t Seed = 1) {
    std::mt19937 rng(Seed);
    std::vector<uint8_t> out(Size);
    for (size_t i = 0; i < Size; ++i)
        out[i] = i < 2 * Block.size() ? static_cast<uint8_t>(rng()) : Block[i % Block.size()];
    return out;
}

std::vector<uint8_t> RandomBlock(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> b(n);
    for (auto& c : b)
        c = static_cast<uint8_t>(rng());
    return b;
}

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

TEST(RepeatedBlock, OnePseudoRandomBlockRepeatedIsNoiseAtAnyLength) {
    for (size_t block : {8u, 16u})
        for (size_t size : {6 * block, 6 * block + 3, size_t{1000}, size_t{4096}, kVerdictHeadBytes + 24}) {
            for (uint32_t seed = 0; seed < 20; ++seed) {
                SCOPED_TRACE(std::to_string(block) + "-byte block, " + std::to_string(size) + " bytes, seed " +
                             std::to_string(seed));
                std::vector<uint8_t> data = Repeated(RandomBlock(block, seed), size, seed);
                // A stream-style tail: the bytes past the last whole block differ.
                for (size_t i = size / block * block; i < size; ++i)
                    data[i] ^= 0x5C;
                EXPECT_TRUE(IsRepeatedRandomBlock(data.data(), data.size()));
                const TVerdict v = JudgeDecryption(data.data(), data.size(), false);
                EXPECT_EQ(v.Kind, TVerdictKind::Noise) << v.TypeName;
                EXPECT_FALSE(v.Plausible);
            }
        }
}

TEST(RepeatedBlock, ABlockThatReadsAsTextIsNoiseToo) {
    // One random 8-byte block in about 2000 is all printable: a damaged file decrypted with 130
    // pairs would otherwise pass for text with one of them now and then.
    for (const char* block : {"abcdefgh", "-- separator --\n", "Kq7%z!Rm"}) {
        const std::vector<uint8_t> data = Repeated(Text(block), 4096);
        EXPECT_TRUE(IsRepeatedRandomBlock(data.data(), data.size())) << block;
        EXPECT_EQ(JudgeDecryption(data.data(), data.size(), false).Kind, TVerdictKind::Noise) << block;
    }
}

TEST(RepeatedBlock, RunsThatRealFilesHoldAreNotTakenForIt) {
    const std::vector<uint8_t> zeros(4096, 0);
    const struct {
        const char* name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"zeros", zeros},
        {"one colour, 4-byte pixels", Repeated({0xFF, 0x10, 0x80, 0xFF}, 4096)},
        {"two-byte pattern", Repeated({0xAA, 0x55}, 4096)},
        {"too few repeats", Repeated(RandomBlock(16, 7), 16 * 5)},
        {"a random block then noise", RandomBlock(4096, 9)},
        {"period of 24", Repeated(RandomBlock(24, 3), 4096)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(IsRepeatedRandomBlock(c.data.data(), c.data.size())) << c.name;
    // Real zeros are still what they were before: judged by the other tests, not called noise.
    EXPECT_NE(JudgeDecryption(zeros.data(), zeros.size(), false).Kind, TVerdictKind::Noise);
}

TEST(RepeatedBlock, ConstantBodiesAreDescribed) {
    EXPECT_EQ(ConstantBodyDescription(std::vector<uint8_t>(64, 0).data(), 64), "all zero bytes");
    EXPECT_EQ(ConstantBodyDescription(std::vector<uint8_t>(500, 0x7E).data(), 500), "the byte 0x7E repeated");
    EXPECT_EQ(ConstantBodyDescription(std::vector<uint8_t>(63, 0).data(), 63), "");
    std::vector<uint8_t> almost(1000, 0);
    almost[999] = 1;
    EXPECT_EQ(ConstantBodyDescription(almost.data(), almost.size()), "");
}

}  // namespace
