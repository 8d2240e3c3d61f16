// SPDX-License-Identifier: GPL-3.0-or-later
// The hashes against independent implementations, beyond the known-answer files: the lengths
// around the padding boundaries fed in pieces, a million-byte message, random messages in random
// pieces, against Crypto++ (RIPEMD-128, RIPEMD-160, SHA-1, SHA-256) and libgcrypt (MD4, MD5,
// SHA-384, SHA-512, Tiger); and HAVAL's compression function against PHP's independent HAVAL-256/5.
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>
#include <gcrypt.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crypto/hashes/haval.h"
#include "crypto/hashes/md4.h"
#include "crypto/hashes/md5.h"
#include "crypto/hashes/ripemd.h"
#include "crypto/hashes/sha1.h"
#include "crypto/hashes/sha256.h"
#include "crypto/hashes/sha512.h"
#include "crypto/hashes/tiger.h"
#include "tests/support/reference.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vectors.h"

namespace {

// Lengths on either side of where the padding byte and the length trailer stop fitting into the
// last block (56 and 64 for 64-byte blocks; 112, 118 and 128 for 128-byte blocks), one and two
// blocks further on.
const std::vector<size_t> kBoundaryLengths = {0,   1,   55,  56,  57,  63,  64,  65,  111, 112, 113, 117, 118, 119,
                                              127, 128, 129, 183, 184, 191, 192, 239, 240, 245, 246, 255, 256, 257};

// Ways of feeding one message: whole, byte by byte, and cut just before, at and after the first
// block boundary so that the buffered and the direct block paths both run.
std::vector<std::vector<size_t>> Feeds(size_t len, size_t block) {
    std::vector<std::vector<size_t>> feeds = {{len}, std::vector<size_t>(len, 1)};
    for (size_t cut : {block - 1, block, block + 1})
        if (cut < len)
            feeds.push_back({cut, len - cut});
    return feeds;
}

std::vector<uint8_t> HashFed(TDCP_hash& h, const std::vector<uint8_t>& msg, const std::vector<size_t>& pieces) {
    std::vector<uint8_t> digest(static_cast<size_t>(h.HashSize() / 8));
    h.Init();
    size_t pos = 0;
    for (size_t piece : pieces) {
        h.Update(msg.data() + pos, static_cast<uint32_t>(piece));
        pos += piece;
    }
    EXPECT_EQ(pos, msg.size());
    h.Final(digest.data());
    return digest;
}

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

class AgainstCryptopp : public ::testing::TestWithParam<Pair> {
protected:
    // Our digest of msg, passed as the given pieces in order.
    std::vector<uint8_t> Ours(const std::vector<uint8_t>& msg, const std::vector<size_t>& pieces) {
        std::unique_ptr<TDCP_hash> h(GetParam().make());
        return HashFed(*h, msg, pieces);
    }
    std::vector<uint8_t> Theirs(const std::vector<uint8_t>& msg) {
        return GetParam().reference(msg.data(), msg.size());
    }
};

// Lengths where the padding byte, the length trailer or both spill into another block, each
// passed in two pieces split at every possible point.
TEST_P(AgainstCryptopp, PaddingBoundariesAtEverySplit) {
    std::mt19937 rng(55);
    for (size_t len : {55, 56, 63, 64, 111, 112, 117, 118, 127, 128}) {
        const std::vector<uint8_t> msg = RandomVector(rng, len);
        const std::string expected = ToHex(Theirs(msg));
        for (size_t split = 0; split <= len; ++split)
            ASSERT_EQ(ToHex(Ours(msg, {split, len - split})), expected) << "length " << len << " split " << split;
    }
}

TEST_P(AgainstCryptopp, MillionAInUnevenPieces) {
    const std::vector<uint8_t> msg(1000000, 'a');
    std::vector<size_t> pieces;
    for (size_t pos = 0, n = 1; pos < msg.size(); pos += n, n = n * 7 % 1009)
        pieces.push_back(std::min(n, msg.size() - pos));
    EXPECT_EQ(ToHex(Ours(msg, pieces)), ToHex(Theirs(msg)));
}

INSTANTIATE_TEST_SUITE_P(Hashes, AgainstCryptopp, ::testing::ValuesIn(kPairs),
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

struct GcryptCase {
    TDCP_hashclass cls;
    int algo;
    size_t block;
};

const std::vector<GcryptCase> kGcryptCases = {
    {TDCP_hashclass::Of<TDCP_md4>(), GCRY_MD_MD4, 64},
    {TDCP_hashclass::Of<TDCP_md5>(), GCRY_MD_MD5, 64},
    {TDCP_hashclass::Of<TDCP_sha384>(), GCRY_MD_SHA384, 128},
    {TDCP_hashclass::Of<TDCP_sha512>(), GCRY_MD_SHA512, 128},
    {TDCP_hashclass::Of<TDCP_tiger>(), GCRY_MD_TIGER1, 64},
};

TEST(AgainstLibgcrypt, PaddingBoundariesHoweverTheMessageIsFed) {
    std::mt19937 rng(11811);
    for (const GcryptCase& g : kGcryptCases) {
        SCOPED_TRACE(g.cls.GetAlgorithm());
        std::unique_ptr<TDCP_hash> h(g.cls.Create());
        for (size_t len : kBoundaryLengths) {
            const std::vector<uint8_t> msg = RandomVector(rng, len);
            const std::string expected = ToHex(GcryptDigest(g.algo, msg.data(), msg.size()));
            for (const auto& feed : Feeds(len, g.block))
                ASSERT_EQ(ToHex(HashFed(*h, msg, feed)), expected)
                    << "length " << len << ", " << feed.size() << " pieces";
        }
    }
}

TEST(AgainstLibgcrypt, MillionTimesA) {
    const std::vector<uint8_t> msg(1000000, 'a');
    for (const GcryptCase& g : kGcryptCases) {
        SCOPED_TRACE(g.cls.GetAlgorithm());
        std::unique_ptr<TDCP_hash> h(g.cls.Create());
        const std::string expected = ToHex(GcryptDigest(g.algo, msg.data(), msg.size()));
        EXPECT_EQ(ToHex(HashFed(*h, msg, {msg.size()})), expected);
        // Pieces of varying sizes, few of them multiples of a block.
        std::vector<size_t> odd;
        for (size_t left = msg.size(); left > 0; left -= odd.back())
            odd.push_back(std::min<size_t>(left, 1000 + odd.size() % 37));
        EXPECT_EQ(ToHex(HashFed(*h, msg, odd)), expected);
    }
}

// HAVAL with the published first padding byte 0x01: everything else is the product's code, so
// agreement with an independent HAVAL-256/5 checks the compression function, the initial value,
// the trailer and the length; the product's own digests differ only by that byte.
class PublishedHaval : public TDCP_haval {
protected:
    uint8_t PaddingByte() const override { return 0x01; }
};

// HAVAL-256/5 digests (lower-case hex) of the messages from PHP's hash extension, one PHP run
// for all of them.
std::vector<std::string> PhpHaval(const std::vector<std::vector<uint8_t>>& msgs) {
    TempDir dir;
    const std::string input = dir.File("messages.hex");
    std::string lines;
    for (const auto& m : msgs)
        lines += ToHex(m) + "\n";
    WriteFile(input, std::vector<uint8_t>(lines.begin(), lines.end()));
    const std::string command =
        "php -r 'while (($l = fgets(STDIN)) !== false) echo hash(\"haval256,5\", hex2bin(rtrim($l))), \"\\n\";' < " +
        input;
    std::vector<std::string> digests;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return digests;
    char line[256];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        std::string d(line);
        while (!d.empty() && (d.back() == '\n' || d.back() == '\r'))
            d.pop_back();
        digests.push_back(d);
    }
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << "php failed: is php-cli installed?";
    return digests;
}

std::string Lower(std::string s) {
    for (char& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

TEST(HavalCompression, PublishedPaddingAgreesWithPhp) {
    std::mt19937 rng(31415);
    std::vector<std::vector<uint8_t>> msgs;
    // Every length up to three blocks, then longer ones: messages over 64 bytes are needed, as
    // the words 16 to 31 of a block are zero in every shorter one.
    for (size_t len = 0; len <= 3 * 128 + 1; ++len)
        msgs.push_back(RandomVector(rng, len));
    for (size_t len : kBoundaryLengths)
        msgs.push_back(RandomVector(rng, len));
    for (int i = 0; i < 60; ++i)
        msgs.push_back(RandomVector(rng, 400 + rng() % 6000));
    msgs.push_back(std::vector<uint8_t>(1000000, 'a'));

    const std::vector<std::string> expected = PhpHaval(msgs);
    ASSERT_EQ(expected.size(), msgs.size());

    PublishedHaval h;
    for (size_t i = 0; i < msgs.size(); ++i) {
        const auto& msg = msgs[i];
        ASSERT_EQ(Lower(ToHex(HashFed(h, msg, {msg.size()}))), expected[i]) << "length " << msg.size();
        // The same message in random pieces, zero-length ones included.
        std::vector<size_t> pieces;
        for (size_t left = msg.size(); left > 0; left -= pieces.back())
            pieces.push_back(std::min<size_t>(left, rng() % 300));
        ASSERT_EQ(Lower(ToHex(HashFed(h, msg, pieces))), expected[i]) << "length " << msg.size() << " in pieces";
    }
}

}  // namespace
