// RIPEMD-128, RIPEMD-160, SHA-1 and SHA-256 against Crypto++: the lengths around the padding
// boundaries split at every point, a million 'a' in uneven pieces, and RIPEMD-128 on random
// messages.
#include <gtest/gtest.h>

#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crypto/hashes/ripemd.h"
#include "crypto/hashes/sha1.h"
#include "crypto/hashes/sha256.h"
#include "tests/support/reference.h"
#include "tests/support/vectors.h"

namespace {

template <typename CryptoppHash>
std::vector<uint8_t> CryptoppDigest(const uint8_t* data, size_t size) {
    CryptoppHash h;
    std::vector<uint8_t> out(CryptoppHash::DIGESTSIZE);
    h.CalculateDigest(out.data(), data, size);
    return out;
}

struct Pair {
    std::string name;
    std::function<TDCP_hash*()> make;
    std::function<std::vector<uint8_t>(const uint8_t*, size_t)> reference;
};

std::ostream& operator<<(std::ostream& os, const Pair& p) {
    return os << p.name;
}

const std::vector<Pair> kPairs = {
    {"RipeMD128", [] { return new TDCP_ripemd128; }, CryptoppDigest<CryptoPP::RIPEMD128>},
    {"RipeMD160", [] { return new TDCP_ripemd160; }, CryptoppDigest<CryptoPP::RIPEMD160>},
    {"SHA1", [] { return new TDCP_sha1; }, CryptoppDigest<CryptoPP::SHA1>},
    {"SHA256", [] { return new TDCP_sha256; }, CryptoppDigest<CryptoPP::SHA256>},
};

class RipemdSha : public ::testing::TestWithParam<Pair> {
protected:
    // Our digest of msg, passed as the given pieces in order.
    std::vector<uint8_t> Ours(const std::vector<uint8_t>& msg, const std::vector<size_t>& pieces) {
        std::unique_ptr<TDCP_hash> h(GetParam().make());
        std::vector<uint8_t> d(static_cast<size_t>(h->HashSize() / 8));
        h->Init();
        size_t pos = 0;
        for (size_t n : pieces) {
            h->Update(msg.data() + pos, static_cast<uint32_t>(n));
            pos += n;
        }
        EXPECT_EQ(pos, msg.size());
        h->Final(d.data());
        return d;
    }
    std::vector<uint8_t> Theirs(const std::vector<uint8_t>& msg) {
        return GetParam().reference(msg.data(), msg.size());
    }
};

// Lengths where the padding byte, the length trailer or both spill into another block, each
// passed in two pieces split at every possible point.
TEST_P(RipemdSha, PaddingBoundariesAtEverySplit) {
    std::mt19937 rng(55);
    for (size_t len : {55, 56, 63, 64, 111, 112, 117, 118, 127, 128}) {
        const std::vector<uint8_t> msg = RandomVector(rng, len);
        const std::string expected = ToHex(Theirs(msg));
        for (size_t split = 0; split <= len; ++split)
            ASSERT_EQ(ToHex(Ours(msg, {split, len - split})), expected) << "length " << len << " split " << split;
    }
}

TEST_P(RipemdSha, MillionAInUnevenPieces) {
    const std::vector<uint8_t> msg(1000000, 'a');
    std::vector<size_t> pieces;
    for (size_t pos = 0, n = 1; pos < msg.size(); pos += n, n = n * 7 % 1009)
        pieces.push_back(std::min(n, msg.size() - pos));
    EXPECT_EQ(ToHex(Ours(msg, pieces)), ToHex(Theirs(msg)));
}

INSTANTIATE_TEST_SUITE_P(CryptoPP, RipemdSha, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return info.param.name; });

// libgcrypt has no RIPEMD-128, so the comparison on random messages that the other three get
// there is made here.
TEST(Ripemd128Differential, RandomMessagesInRandomPiecesAgreeWithCryptopp) {
    std::mt19937 rng(1996);
    TDCP_ripemd128 h;
    uint8_t ours[16];
    for (int trial = 0; trial < 300; ++trial) {
        const size_t len = trial < 130 ? static_cast<size_t>(trial) : rng() % 5000;
        const std::vector<uint8_t> msg = RandomVector(rng, len);
        h.Init();
        for (size_t pos = 0; pos < len;) {
            const size_t n = std::min(len - pos, static_cast<size_t>(rng() % 200));
            h.Update(msg.data() + pos, static_cast<uint32_t>(n));
            pos += n;
        }
        h.Final(ours);
        ASSERT_EQ(ToHex(ours, sizeof(ours)), ToHex(CryptoppDigest<CryptoPP::RIPEMD128>(msg.data(), len)))
            << "length " << len;
    }
}

}  // namespace
