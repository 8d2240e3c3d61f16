// SHA-1, SHA-256, SHA-384 and SHA-512 on each compression routine they can pick: the portable
// code (forced with LOCKVANE_CPU=portable) and the accelerated routine for this processor (SHA
// extensions, AVX2), each against the known-answer files and libgcrypt. The accelerated routines
// take runs of blocks and, for SHA-512, pairs of blocks, so the messages cover every block count
// up to a few pairs in one Update, after a partly filled block, and long random messages in random
// pieces.
#include <gcrypt.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "crypto/hashes/sha1.h"
#include "crypto/hashes/sha256.h"
#include "crypto/hashes/sha512.h"
#include "platform/CpuFeatures.h"
#include "tests/support/reference.h"
#include "tests/support/scoped_env.h"
#include "tests/support/vectors.h"

namespace {

// The hash as the test needs it: the component, and the name of the routine its Init picked.
class PathHash {
public:
    virtual ~PathHash() = default;
    virtual TDCP_hash& Hash() = 0;
    virtual const char* Compressor() const = 0;
};

template <typename T>
class PathHashOf : public PathHash {
public:
    TDCP_hash& Hash() override { return fHash; }
    const char* Compressor() const override { return fHash.CompressorName(); }

private:
    T fHash;
};

struct Family {
    const char* algorithm;
    std::unique_ptr<PathHash> (*make)();
    int gcrypt;
    size_t block;
    const char* vectors;
    // The accelerated routine's name, and whether this processor can run it.
    const char* accelerated;
    bool (*supported)(const TCpuFeatures&);
};

template <typename T>
std::unique_ptr<PathHash> Make() {
    return std::make_unique<PathHashOf<T>>();
}

bool HasShaExtensions(const TCpuFeatures& cpu) {
    return cpu.ShaNi && cpu.Sse41;
}
bool HasAvx2Bmi2(const TCpuFeatures& cpu) {
    return cpu.Avx2 && cpu.Bmi2;
}

const Family kFamilies[] = {
    {"SHA1", Make<TDCP_sha1>, GCRY_MD_SHA1, 64, "sha1.vec", "SHA extensions", HasShaExtensions},
    {"SHA256", Make<TDCP_sha256>, GCRY_MD_SHA256, 64, "sha256.vec", "SHA extensions", HasShaExtensions},
    {"SHA384", Make<TDCP_sha384>, GCRY_MD_SHA384, 128, "sha384.vec", "AVX2", HasAvx2Bmi2},
    {"SHA512", Make<TDCP_sha512>, GCRY_MD_SHA512, 128, "sha512.vec", "AVX2", HasAvx2Bmi2},
};

struct Path {
    const Family* family;
    bool portable;
};

std::vector<Path> AllPaths() {
    std::vector<Path> paths;
    for (const Family& f : kFamilies)
        for (bool portable : {true, false})
            paths.push_back({&f, portable});
    return paths;
}

void PrintTo(const Path& p, std::ostream* os) {
    *os << p.family->algorithm << (p.portable ? " portable" : " accelerated");
}

std::string PathName(const ::testing::TestParamInfo<Path>& info) {
    return std::string(info.param.family->algorithm) + (info.param.portable ? "_portable" : "_accelerated");
}

// LOCKVANE_CPU set to "portable" or removed, and the features read again, for as long as the
// object lives; then the setting the process had and its features return.
class CpuSetting : public ScopedCpuSetting {
public:
    explicit CpuSetting(bool portable)
        : ScopedCpuSetting(portable ? std::optional<std::string>("portable") : std::nullopt) {}
};

// Each test runs on one routine: the hash picks it at every Init from the setting in force.
class ShaPath : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override {
        const Family& f = *GetParam().family;
        fSetting.emplace(GetParam().portable);
        if (!GetParam().portable && !f.supported(CpuFeatures()))
            GTEST_SKIP() << "this processor lacks the instructions of " << f.accelerated;
        fHash = f.make();
        fHash->Hash().Init();
        ASSERT_STREQ(fHash->Compressor(), GetParam().portable ? "portable" : f.accelerated);
    }

    void TearDown() override { fSetting.reset(); }

    const Family& F() const { return *GetParam().family; }

    // Our digest of msg passed in the given pieces, in order (they must add up to msg's length).
    std::vector<uint8_t> Ours(const std::vector<uint8_t>& msg, const std::vector<size_t>& pieces) {
        TDCP_hash& h = fHash->Hash();
        std::vector<uint8_t> digest(static_cast<size_t>(h.HashSize() / 8));
        h.Init();
        size_t pos = 0;
        for (size_t n : pieces) {
            h.Update(msg.data() + pos, static_cast<uint32_t>(n));
            pos += n;
        }
        EXPECT_EQ(pos, msg.size());
        h.Final(digest.data());
        return digest;
    }

    std::vector<uint8_t> Theirs(const std::vector<uint8_t>& msg) {
        return GcryptDigest(F().gcrypt, msg.data(), msg.size());
    }

    std::optional<CpuSetting> fSetting;
    std::unique_ptr<PathHash> fHash;
};

TEST_P(ShaPath, KnownAnswers) {
    for (const VectorCase& c : LoadVectors(F().vectors, {"msg", "repeat", "digest"})) {
        const std::vector<uint8_t> msg = MessageOf(c);
        EXPECT_EQ(ToHex(Ours(msg, {msg.size()})), c.Get("digest")) << c.Where();
    }
}

// A partly filled block (none, one byte, all but one byte), then 0 to 7 whole blocks and a tail
// of 0 or 5 bytes in one Update: the runs the accelerated routines get, with the odd and even
// block counts the pairing of SHA-512 treats differently.
TEST_P(ShaPath, EveryBlockCountInOneUpdateAgreesWithLibgcrypt) {
    std::mt19937 rng(4180);
    const size_t block = F().block;
    for (size_t head : {size_t{0}, size_t{1}, block - 1})
        for (size_t blocks = 0; blocks <= 7; ++blocks)
            for (size_t tail : {0, 5}) {
                const size_t run = blocks * block + tail;
                const std::vector<uint8_t> msg = RandomVector(rng, head + run);
                ASSERT_EQ(ToHex(Ours(msg, {head, run})), ToHex(Theirs(msg)))
                    << "head " << head << ", " << blocks << " blocks, tail " << tail;
            }
}

// Where the padding and the length still fit into the last block and where they do not, one
// Update per message, from a buffer at every offset within a 16-byte line.
TEST_P(ShaPath, PaddingBoundariesFromUnalignedBuffersAgreeWithLibgcrypt) {
    std::mt19937 rng(1802);
    const size_t block = F().block, trailer = block == 64 ? 8 : 16;
    for (size_t blocks = 0; blocks <= 2; ++blocks)
        for (size_t last : {size_t{0}, size_t{1}, block - trailer - 1, block - trailer, block - 1}) {
            const size_t len = blocks * block + last;
            const std::vector<uint8_t> msg = RandomVector(rng, len);
            const std::string expected = ToHex(Theirs(msg));
            for (size_t offset = 0; offset < 16; ++offset) {
                std::vector<uint8_t> shifted(offset + len);
                std::copy(msg.begin(), msg.end(), shifted.begin() + static_cast<std::ptrdiff_t>(offset));
                TDCP_hash& h = fHash->Hash();
                std::vector<uint8_t> digest(static_cast<size_t>(h.HashSize() / 8));
                h.Init();
                h.Update(shifted.data() + offset, static_cast<uint32_t>(len));
                h.Final(digest.data());
                ASSERT_EQ(ToHex(digest), expected) << "length " << len << ", offset " << offset;
            }
        }
}

// Long random messages in random pieces, from single bytes to many blocks, zero-length pieces
// included.
TEST_P(ShaPath, RandomMessagesInRandomPiecesAgreeWithLibgcrypt) {
    std::mt19937 rng(GetParam().portable ? 97 : 98);
    for (int trial = 0; trial < 60; ++trial) {
        const size_t len = rng() % 40000;
        const std::vector<uint8_t> msg = RandomVector(rng, len);
        std::vector<size_t> pieces;
        for (size_t left = len; left > 0; left -= pieces.back()) {
            const size_t limit = rng() % 3 == 0 ? 8000 : 300;
            pieces.push_back(std::min<size_t>(left, rng() % limit));
        }
        ASSERT_EQ(ToHex(Ours(msg, pieces)), ToHex(Theirs(msg)))
            << "length " << len << ", " << pieces.size() << " pieces";
    }
}

INSTANTIATE_TEST_SUITE_P(Sha, ShaPath, ::testing::ValuesIn(AllPaths()), PathName);

// The routine is chosen at each Init from the features read then, so one object can change path.
TEST(ShaPathChoice, FollowsTheFeaturesAtEachInit) {
    CpuSetting setting(false);
    if (!HasShaExtensions(CpuFeatures()))
        GTEST_SKIP() << "this processor lacks the SHA extensions";
    TDCP_sha256 h;
    EXPECT_EQ(h.CompressorName(), nullptr);
    setting.Apply("portable");
    h.Init();
    EXPECT_STREQ(h.CompressorName(), "portable");
    setting.Apply(std::nullopt);
    h.Init();
    EXPECT_STREQ(h.CompressorName(), "SHA extensions");
}

}  // namespace
