// SPDX-License-Identifier: GPL-3.0-or-later
// Every hash in the list of algorithms against its published known-answer file, and against
// libgcrypt on random messages split at random points.
#include <gcrypt.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

#include "crypto/registry.h"
#include "tests/support/reference.h"
#include "tests/support/vectors.h"

namespace {

// Runs the registered hashes through two checks. The parameterised one looks each class up again
// by its name and compares whole-message digests with the cases loaded for that name; the
// differential one walks the registry itself and feeds each message in pieces. Digest makes a new
// object per message, while the differential test reuses one per algorithm and so also relies on
// Init clearing what the last message left. Hash sizes are in bits, hence the division by 8 for
// buffers.
std::vector<uint8_t> Digest(const TDCP_hashclass& cls, const std::vector<uint8_t>& msg) {
    std::unique_ptr<TDCP_hash> h(cls.Create());
    std::vector<uint8_t> d(static_cast<size_t>(cls.GetHashSize() / 8));
    h->Init();
    h->Update(msg.data(), static_cast<uint32_t>(msg.size()));
    h->Final(d.data());
    return d;
}

class HashVectors : public ::testing::TestWithParam<std::string> {};

TEST_P(HashVectors, MatchPublishedDigests) {
    const TDCP_hashclass* cls = FindHashClass(GetParam());
    ASSERT_NE(cls, nullptr);
    const auto cases = LoadVectors(VectorFileFor(GetParam()), {"msg", "repeat", "digest"});
    for (const VectorCase& c : cases) {
        // A case for another algorithm ends the test, but a wrong digest lets the remaining cases
        // run.
        ASSERT_EQ(c.algorithm, GetParam()) << c.Where();
        EXPECT_EQ(ToHex(Digest(*cls, MessageOf(c))), c.Get("digest")) << c.Where();
    }
}

std::vector<std::string> RegisteredHashNames() {
    std::vector<std::string> names;
    for (const auto& h : HashClasses())
        names.push_back(h.GetAlgorithm());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Registry, HashVectors, ::testing::ValuesIn(RegisteredHashNames()),
                         [](const auto& info) {
                             std::string n;
                             // Test names may hold only letters, digits and underscores, and must
                             // be unique: "RipeMD-160" becomes "RipeMD160".
                             for (char ch : info.param)
                                 if (std::isalnum(static_cast<unsigned char>(ch)))
                                     n += ch;
                             return n;
                         });

// Hashes libgcrypt also computes, in the same byte order.
const std::map<std::string, int> kGcryptHashes = {
    {"MD4", GCRY_MD_MD4},       {"MD5", GCRY_MD_MD5},       {"RipeMD-160", GCRY_MD_RMD160},
    {"SHA1", GCRY_MD_SHA1},     {"SHA256", GCRY_MD_SHA256}, {"SHA384", GCRY_MD_SHA384},
    {"SHA512", GCRY_MD_SHA512}, {"Tiger", GCRY_MD_TIGER1},
};

TEST(HashDifferential, RandomMessagesAndSplitsAgreeWithLibgcrypt) {
    // One generator serves all algorithms, so a change to the list shifts the messages of those
    // after it.
    std::mt19937 rng(20261215);
    for (const auto& cls : HashClasses()) {
        auto it = kGcryptHashes.find(cls.GetAlgorithm());
        // Names are matched exactly; one absent from the map is skipped without a failure.
        if (it == kGcryptHashes.end())
            continue;
        SCOPED_TRACE(cls.GetAlgorithm());
        std::unique_ptr<TDCP_hash> h(cls.Create());
        std::vector<uint8_t> ours(static_cast<size_t>(cls.GetHashSize() / 8));
        for (int trial = 0; trial < 200; ++trial) {
            // Trials 0 to 129 use their own number as length, crossing the 64- and 128-byte block
            // boundaries; later lengths are 0 to 4999.
            const size_t len = trial < 130 ? static_cast<size_t>(trial) : rng() % 5000;
            const std::vector<uint8_t> msg = RandomVector(rng, len);
            const std::vector<uint8_t> theirs = GcryptDigest(it->second, msg.data(), msg.size());
            // Feed the message in random pieces, zero-length ones included.
            h->Init();
            size_t pos = 0;
            // An empty message gets no Update call at all.
            while (pos < len) {
                size_t piece = std::min(len - pos, static_cast<size_t>(rng() % 150));
                h->Update(msg.data() + pos, static_cast<uint32_t>(piece));
                pos += piece;
            }
            h->Final(ours.data());
            ASSERT_EQ(ToHex(ours), ToHex(theirs)) << "length " << len;
        }
    }
}

}  // namespace
