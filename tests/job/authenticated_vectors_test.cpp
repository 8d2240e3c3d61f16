// SPDX-License-Identifier: GPL-3.0-or-later
// The committed test files of the authenticated format, made by an implementation that shares no
// code with ours: every line of vectors.txt, with its verdict and the reader's message, and the
// published worked vector of the segment construction.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <sstream>

#include "crypto/hashes/sha1.h"
#include "job/Hmac.h"
#include "tests/job/authenticated_support.h"
#include "tests/support/vectors.h"

using namespace authtest;

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct VectorLine {
    std::string file, passphrase, plaintext, verdict;
};

std::vector<VectorLine> VectorLines() {
    std::ifstream in(VectorPath("vectors.txt"));
    std::vector<VectorLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        VectorLine v;
        std::getline(fields, v.file, '\t');
        std::getline(fields, v.passphrase, '\t');
        std::getline(fields, v.plaintext, '\t');
        std::getline(fields, v.verdict, '\t');
        if (v.verdict.empty())
            throw std::runtime_error("malformed line in vectors.txt: " + line);
        lines.push_back(v);
    }
    return lines;
}

// What the message must say for each verdict (the format document's wording).
std::string MessageFor(const std::string& verdict) {
    if (verdict == "wrong-passphrase")
        return "wrong passphrase (or a damaged header)";
    if (verdict == "damaged")
        return "damaged";
    if (verdict == "cut-short")
        return "cut short";
    if (verdict == "newer-version")
        return "made by a newer version of Lockvane (format 3)";
    if (verdict == "unsupported")
        return "unsupported or damaged header";
    if (verdict == "damaged-header")
        return "damaged header";
    if (verdict == "too-much-memory")
        return "needs 65536 MiB of memory to open; this machine allows";
    return "?";
}

// Verdicts the reader reaches from the header alone, before any key stretching: a file cut short
// is one of them when it is too short for the header and one tag; cut inside a later tag, it is
// found only among the segments.
bool RefusedBeforeDerivation(const std::string& verdict, size_t fileSize) {
    return (verdict == "cut-short" && fileSize < auth::kMinFileSize) || verdict == "newer-version" ||
           verdict == "unsupported" || verdict == "damaged-header" || verdict == "too-much-memory";
}

}  // namespace

TEST(AuthenticatedVectors, EveryLineOfTheVectorFileGivesItsVerdict) {
    const std::vector<VectorLine> lines = VectorLines();
    ASSERT_GE(lines.size(), 55u);  // as committed: 32 ok files and 23 refusals
    for (const VectorLine& v : lines) {
        SCOPED_TRACE(v.file + " with " + v.passphrase);
        TempDir dir;
        const Outcome o = Decrypt(VectorPath(v.file), dir.File("out"), PassphraseFromFile(VectorPath(v.passphrase)));
        EXPECT_EQ(VerdictOf(o), v.verdict) << o.message;
        if (v.verdict == "ok") {
            EXPECT_EQ(ReadFile(dir.File("out")), ReadFile(VectorPath(v.plaintext)));
            EXPECT_EQ(o.derivations, 1u);
            continue;
        }
        EXPECT_NE(o.message.find(MessageFor(v.verdict)), std::string::npos) << o.message;
        // A refused file leaves nothing: no output, no temporary.
        EXPECT_TRUE(Listing(dir.Path()).empty());
        EXPECT_EQ(o.derivations, RefusedBeforeDerivation(v.verdict, ReadFile(VectorPath(v.file)).size()) ? 0u : 1u);
    }
}

TEST(AuthenticatedVectors, DamageMessagesNameTheSegment) {
    TempDir dir;
    const std::u16string pass = PassphraseFromFile(VectorPath("pw-nfc.txt"));
    // The first segment starts at byte 112; the segment at the end is "damaged or cut short".
    EXPECT_NE(Decrypt(VectorPath("bad-flipped-in-first-segment.lv2"), dir.File("a"), pass).message.find(
                  "damaged at byte 112"),
              std::string::npos);
    EXPECT_NE(Decrypt(VectorPath("bad-flipped-tag-of-last-segment.lv2"), dir.File("b"), pass).message.find(
                  "damaged or cut short"),
              std::string::npos);
}

TEST(AuthenticatedVectors, DescribeReadsWhatEachFileRecords) {
    struct Row {
        const char* file;
        const char* cipher;
        const char* hash;
        int64_t plaintext;
        uint64_t segments;
        TArgon2Settings argon2;
    };
    const Row rows[] = {
        {"rijndael-sha256-0.lv2", "Rijndael", "SHA256", 0, 1, {16384, 1, 1}},
        {"serpent-sha512-65536.lv2", "Serpent", "SHA512", 65536, 1, {16384, 1, 1}},
        {"twofish-sha256-65537.lv2", "Twofish", "SHA256", 65537, 2, {16384, 1, 1}},
        {"twofish-sha512-131073.lv2", "Twofish", "SHA512", 131073, 3, {16384, 1, 1}},
        {"rijndael-sha256-standard-preset.lv2", "Rijndael", "SHA256", 65537, 2, PresetSettings(TKdfPreset::Standard)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const std::optional<auth::TFileInfo> info = auth::DescribeFile(VectorPath(r.file));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->Cipher, r.cipher);
        EXPECT_EQ(info->Hash, r.hash);
        EXPECT_EQ(info->PlaintextSize, r.plaintext);
        EXPECT_EQ(info->Segments, r.segments);
        EXPECT_EQ(info->Header.Argon2, r.argon2);
        EXPECT_EQ(static_cast<int64_t>(auth::kHeaderSize + info->Segments * auth::kTagSize) + info->PlaintextSize,
                  info->FileSize);
    }
    // A file without the magic is not described; a damaged header is refused with its message.
    TempDir dir;
    WriteFile(dir.File("legacy"), RandomBytes(4000, 3));
    EXPECT_FALSE(auth::DescribeFile(dir.File("legacy")));
    EXPECT_THROW(auth::DescribeFile(VectorPath("bad-cipher-id.lv2")), auth::EAuthFile);
}

// Tink's worked vector: HKDF-SHA1 key derivation, AES-128 counter mode and HMAC-SHA256 tags over
// segments of 8, 32 and 23 bytes. The ciphertext is checked against OpenSSL's AES-128-CTR.
TEST(AuthenticatedVectors, SegmentEngineMatchesThePublishedWorkedVector) {
    std::map<std::string, std::string> v;
    std::vector<std::pair<std::string, std::string>> segments;
    {
        std::ifstream in(VectorPath("tink-segment-vector.txt"));
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream f(line);
            std::string key;
            f >> key;
            if (key.rfind("segment_", 0) == 0) {
                std::string range, lastWord, last, tagWord, tag;
                f >> range >> lastWord >> last >> tagWord >> tag;
                segments.emplace_back(range + " " + last, tag);
            } else {
                f >> v[key];
            }
        }
    }
    ASSERT_EQ(segments.size(), 3u);
    const std::vector<uint8_t> mainKey = FromHex(v.at("main_key")), aad = FromHex(v.at("aad")),
                               salt = FromHex(v.at("salt")), nonce = FromHex(v.at("nonce_prefix")),
                               plain = FromHex(v.at("plaintext"));
    const TDCP_hashclass sha1 = TDCP_hashclass::Of<TDCP_sha1>();
    const TKeyBytes okm = Hkdf(sha1, mainKey.data(), mainKey.size(), salt.data(), salt.size(), aad.data(), aad.size(), 48);
    EXPECT_EQ(Lower(ToHex(okm.Data(), 16)), v.at("cipher_key"));

    auth::TSegmentEngine engine(TDCP_cipherclass::Of<TDCP_rijndael>(), okm.Data(), 16,
                                TDCP_hashclass::Of<TDCP_sha256>(), okm.Data() + 16, 32, nonce.data());
    const size_t bounds[][2] = {{0, 8}, {8, 40}, {40, 63}};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const size_t from = bounds[i][0], n = bounds[i][1] - bounds[i][0];
        const bool last = i == 2;
        EXPECT_EQ(segments[i].first, "plaintext[" + std::to_string(from) + ":" + std::to_string(bounds[i][1]) +
                                         "] " + (last ? "1" : "0"));
        std::vector<uint8_t> c(n), tag(32), back(n);
        engine.Seal(i, last, plain.data() + from, n, c.data(), tag.data());
        EXPECT_EQ(Lower(ToHex(tag)), segments[i].second);

        uint8_t iv[16] = {};
        std::memcpy(iv, nonce.data(), 7);
        iv[10] = static_cast<uint8_t>(i);
        iv[11] = last ? 1 : 0;
        std::vector<uint8_t> expected(n);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int len = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_128_ctr(), nullptr, okm.Data(), iv);
        EVP_EncryptUpdate(ctx, expected.data(), &len, plain.data() + from, static_cast<int>(n));
        EVP_CIPHER_CTX_free(ctx);
        EXPECT_EQ(c, expected);

        ASSERT_TRUE(engine.Open(i, last, c.data(), n, tag.data(), back.data()));
        EXPECT_EQ(0, std::memcmp(back.data(), plain.data() + from, n));
        // The same segment verified with the other last flag, or at another index, fails.
        EXPECT_FALSE(engine.Open(i, !last, c.data(), n, tag.data(), back.data()));
        EXPECT_FALSE(engine.Open(i + 1, last, c.data(), n, tag.data(), back.data()));
    }
}
