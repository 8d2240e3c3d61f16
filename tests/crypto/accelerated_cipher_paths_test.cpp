// SPDX-License-Identifier: GPL-3.0-or-later
// CAST-128 and Blowfish against libgcrypt on random keys at every key length the file job derives
// (128, 160, 192 and 256 bits; CAST-128 takes 128), on every code path the processor offers (the
// portable rounds forced with LOCKVANE_CPU=portable, the scalar x86-64 rounds, and the byte-permute
// code on AVX-512 with VBMI) and with lengths that cross each path's batch widths; the
// known-answer files on every path; the paths agreeing with each other over calls of any size;
// and the key-length rules of Rijndael and Serpent as equivalences between key sizes. (Rijndael,
// Serpent, Twofish and the SHA hashes run every entry of their tables in
// implementation_paths_test.cpp.)
#include <gcrypt.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/blockciphers/blowfish.h"
#include "crypto/blockciphers/cast128.h"
#include "crypto/blockciphers/rijndael.h"
#include "crypto/blockciphers/serpent.h"
#include "platform/CpuFeatures.h"
#include "tests/support/reference.h"
#include "tests/support/scoped_env.h"
#include "tests/support/vectors.h"

namespace {

constexpr int kKeysPerLength = 12;
constexpr int kBlocksPerKey = 8;

// ---- code paths ----

// One LOCKVANE_CPU setting and the path it must select (`wide`: CAST-128 and Blowfish in passes
// of 64 blocks). `wideOn` tells whether the processor (with nothing switched off) has what the
// path needs; without it the case is skipped.
struct CpuPath {
    const char* name;
    const char* setting;
    bool wide;
    bool (*wideOn)(const TCpuFeatures&);
};

bool Always(const TCpuFeatures&) {
    return true;
}

const CpuPath kPaths[] = {
    {"Portable", "portable", false, Always},
    {"Scalar", "-avx512f", false, [](const TCpuFeatures& f) { return f.Sse2; }},
    {"Wide", "", true, [](const TCpuFeatures& f) { return f.Avx512F && f.Avx512BW && f.Avx512Vbmi; }},
};

void PrintTo(const CpuPath& p, std::ostream* os) {
    *os << p.name;
}

// Sets LOCKVANE_CPU for its lifetime (components keyed meanwhile keep their path afterwards).
using CpuSetting = ScopedCpuSetting;

TCpuFeatures NativeFeatures() {
    CpuSetting none("");
    return CpuFeatures();
}

// Whether `cipher`, keyed under the setting of `path`, runs the code that setting stands for;
// false (the caller skips) when this processor does not have it. Fails if it has it but another
// path was chosen.
bool RunsPath(TDCP_blockcipher& cipher, const CpuPath& path) {
    const TCpuFeatures native = NativeFeatures();
    std::optional<bool> wide;
    if (auto* c = dynamic_cast<TDCP_cast128*>(&cipher))
        wide = std::string_view(c->ImplementationName()) == "avx512vbmi";
    if (auto* b = dynamic_cast<TDCP_blowfish*>(&cipher))
        wide = std::string_view(b->ImplementationName()) == "avx512vbmi";
    if (!path.wideOn(native))
        return false;
    EXPECT_EQ(wide, path.wide);
    return true;
}

// Block counts and message lengths across the batch widths of every path (64 blocks per pass,
// then the scalar code's 8): 1..3 batches of the widest and a tail.
const std::vector<uint32_t> kBlockCounts = {1,  2,  3,  4,  5,  7,  8,   9,   15,  16,  17,  31,
                                            32, 33, 47, 48, 63, 64, 65, 100, 127, 128, 129, 199};
const std::vector<size_t> kLengths = {0,           1,           15,         16,          17,           16 * 3 + 5,
                                      16 * 4,      16 * 8 + 3,  16 * 16,    16 * 17 + 1, 16 * 31 + 15, 16 * 32,
                                      16 * 33 + 1, 16 * 64 + 7, 16 * 99 + 9};

// EncryptBlocks / DecryptBlocks against the reference's single blocks, out of place and in place.
void ExpectBatchesMatchReference(TDCP_blockcipher& cipher, RefBlock& ref, std::mt19937& rng) {
    const size_t bs = ref.BlockBytes();
    for (uint32_t count : kBlockCounts) {
        SCOPED_TRACE("blocks " + std::to_string(count));
        const std::vector<uint8_t> pt = RandomVector(rng, bs * count);
        std::vector<uint8_t> ct(pt.size()), out(pt.size());
        for (size_t off = 0; off < pt.size(); off += bs)
            ref.Encrypt(&pt[off], &ct[off]);
        cipher.EncryptBlocks(pt.data(), out.data(), count);
        EXPECT_EQ(ToHex(out), ToHex(ct)) << "EncryptBlocks";
        cipher.DecryptBlocks(ct.data(), out.data(), count);
        EXPECT_EQ(ToHex(out), ToHex(pt)) << "DecryptBlocks";
        out = pt;
        cipher.EncryptBlocks(out.data(), out.data(), count);
        EXPECT_EQ(ToHex(out), ToHex(ct)) << "EncryptBlocks in place";
        cipher.DecryptBlocks(out.data(), out.data(), count);
        EXPECT_EQ(ToHex(out), ToHex(pt)) << "DecryptBlocks in place";
    }
}

struct DiffCase {
    const char* name;
    std::function<TDCP_blockcipher*()> make;
    std::function<std::unique_ptr<RefBlock>(const std::vector<uint8_t>&)> reference;
};

void PrintTo(const DiffCase& c, std::ostream* os) {
    *os << c.name;
}

class AgainstReference : public ::testing::TestWithParam<std::tuple<DiffCase, int, CpuPath>> {};

TEST_P(AgainstReference, RandomKeysBlocksBatchesAndModes) {
    const auto& [c, bits, path] = GetParam();
    CpuSetting setting(path.setting);
    std::unique_ptr<TDCP_blockcipher> cipher(c.make());
    std::mt19937 rng(static_cast<uint32_t>(std::hash<std::string>{}(c.name) + bits));
    for (int k = 0; k < kKeysPerLength; ++k) {
        const std::vector<uint8_t> key = RandomVector(rng, static_cast<size_t>(bits / 8));
        SCOPED_TRACE("key " + ToHex(key));
        auto ref = c.reference(key);
        cipher->Init(key.data(), static_cast<uint32_t>(bits), nullptr);
        if (!RunsPath(*cipher, path))
            GTEST_SKIP() << "this processor lacks the " << path.name << " path";
        for (int b = 0; b < kBlocksPerKey; ++b)
            ExpectBlockMatchesReference(*cipher, *ref, rng);
        ExpectBatchesMatchReference(*cipher, *ref, rng);
        ExpectModesMatchReference(*cipher, *ref, rng, kLengths);
    }
}

const DiffCase kDiffCases[] = {
    {"Blowfish_libgcrypt", [] { return new TDCP_blowfish; },
     [](const std::vector<uint8_t>& key) { return GcryptBlock(GCRY_CIPHER_BLOWFISH, key); }},
};

std::string DiffCaseName(const ::testing::TestParamInfo<std::tuple<DiffCase, int, CpuPath>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param)) + "_" +
           std::get<2>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(FileKeyLengths, AgainstReference,
                         ::testing::Combine(::testing::ValuesIn(kDiffCases), ::testing::Values(128, 160, 192, 256),
                                            ::testing::ValuesIn(kPaths)),
                         DiffCaseName);

// CAST-128 keys stop at 128 bits, which every hash of the file job gives.
INSTANTIATE_TEST_SUITE_P(
    FileKeyLength, AgainstReference,
    ::testing::Combine(::testing::Values(DiffCase{"Cast128_libgcrypt", [] { return new TDCP_cast128; },
                                                  [](const std::vector<uint8_t>& key) {
                                                      return GcryptBlock(GCRY_CIPHER_CAST5, key);
                                                  }}),
                       ::testing::Values(128), ::testing::ValuesIn(kPaths)),
    DiffCaseName);

// ---- the known-answer files and the paths against each other ----

struct Family {
    const char* name;
    const char* file;
    std::function<TDCP_blockcipher*()> make;
    // Keys the file has on lines that are not single blocks (skipped here).
    std::vector<std::string> otherKeys;
};

const Family kFamilies[] = {
    {"Cast128", "cast128.vec", [] { return new TDCP_cast128; }, {"iterate", "a", "b", "a_out", "b_out"}},
    {"Blowfish", "blowfish.vec", [] { return new TDCP_blowfish; }, {}},
};

void PrintTo(const Family& f, std::ostream* os) {
    *os << f.name;
}

class AcceleratedPaths : public ::testing::TestWithParam<std::tuple<Family, CpuPath>> {};

// Every line of the file through the single-block calls and, replicated across more blocks than
// the widest batch, through the batch calls and CBC decryption (zero IV: the first block is the
// plain decryption, every later one XORs the ciphertext before it back in).
TEST_P(AcceleratedPaths, KnownAnswerFiles) {
    const auto& [family, path] = GetParam();
    CpuSetting setting(path.setting);
    std::unique_ptr<TDCP_blockcipher> cipher(family.make());
    const size_t bs = static_cast<size_t>(cipher->BlockSize() / 8);
    // More copies than the widest batch holds, and a tail.
    constexpr uint32_t kCopies = 70;
    std::vector<std::string> keys = {"key", "keybits", "pt", "ct"};
    keys.insert(keys.end(), family.otherKeys.begin(), family.otherKeys.end());
    int checked = 0;
    for (const VectorCase& v : LoadVectors(family.file, keys)) {
        if (!v.Has("pt"))
            continue;
        const auto key = FromHex(v.Get("key")), pt = FromHex(v.Get("pt")), ct = FromHex(v.Get("ct"));
        ASSERT_EQ(pt.size(), bs) << v.Where();
        const uint8_t zero[16] = {};
        cipher->Init(key.data(), static_cast<uint32_t>(std::stoul(v.Get("keybits"))), zero);
        if (checked == 0 && !RunsPath(*cipher, path))
            GTEST_SKIP() << "this processor lacks the " << path.name << " path";
        std::vector<uint8_t> out(bs);
        cipher->EncryptECB(pt.data(), out.data());
        ASSERT_EQ(ToHex(out), v.Get("ct")) << v.Where() << " EncryptECB";
        cipher->DecryptECB(ct.data(), out.data());
        ASSERT_EQ(ToHex(out), v.Get("pt")) << v.Where() << " DecryptECB";

        std::vector<uint8_t> pts, cts, batch(bs * kCopies);
        for (uint32_t i = 0; i < kCopies; ++i) {
            pts.insert(pts.end(), pt.begin(), pt.end());
            cts.insert(cts.end(), ct.begin(), ct.end());
        }
        cipher->EncryptBlocks(pts.data(), batch.data(), kCopies);
        ASSERT_EQ(ToHex(batch), ToHex(cts)) << v.Where() << " EncryptBlocks";
        cipher->DecryptBlocks(cts.data(), batch.data(), kCopies);
        ASSERT_EQ(ToHex(batch), ToHex(pts)) << v.Where() << " DecryptBlocks";
        cipher->Decrypt(cts.data(), batch.data(), static_cast<uint32_t>(bs * kCopies));
        ASSERT_EQ(ToHex(batch.data(), bs), v.Get("pt")) << v.Where() << " CBC first block";
        for (uint32_t i = 1; i < kCopies; ++i)
            for (size_t b = 0; b < bs; ++b)
                ASSERT_EQ(batch[bs * i + b], pt[b] ^ ct[b]) << v.Where() << " CBC block " << i;
        ++checked;
    }
    EXPECT_GT(checked, 60);
}

// The path's output equals the portable code's in every mode, for a long message in one call and
// cut into calls of whole blocks whose sizes do not line up with any batch width (the chaining
// value has to carry over from a SIMD pass into the next call exactly).
TEST_P(AcceleratedPaths, AgreeWithPortableCodeOverCallsOfAnySize) {
    const auto& [family, path] = GetParam();
    std::mt19937 rng(static_cast<uint32_t>(std::hash<std::string>{}(std::string(family.name) + path.name)));
    const std::vector<uint32_t> pieces = {16 * 5, 16 * 37, 16, 16 * 100, 16 * 3, 16 * 64, 16 * 1 + 16 * 33};
    const std::vector<uint8_t> msg = RandomVector(rng, 16 * 300 + 11);
    for (int bits : {128, 160, 192, 256}) {
        const std::vector<uint8_t> key = RandomVector(rng, static_cast<size_t>(bits / 8));
        std::unique_ptr<TDCP_blockcipher> portable(family.make()), fast(family.make());
        const size_t bs = static_cast<size_t>(portable->BlockSize() / 8);
        if (bits > portable->MaxKeySize())
            continue;
        const std::vector<uint8_t> iv = RandomVector(rng, bs);
        {
            CpuSetting setting("portable");
            portable->Init(key.data(), static_cast<uint32_t>(bits), iv.data());
        }
        {
            CpuSetting setting(path.setting);
            fast->Init(key.data(), static_cast<uint32_t>(bits), iv.data());
            if (!RunsPath(*fast, path))
                GTEST_SKIP() << "this processor lacks the " << path.name << " path";
        }
        for (TDCP_ciphermode mode : {cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR}) {
            SCOPED_TRACE("bits " + std::to_string(bits) + " mode " + std::to_string(static_cast<int>(mode)));
            portable->SetCipherMode(mode);
            fast->SetCipherMode(mode);
            std::vector<uint8_t> expectCt(msg.size()), expectPt(msg.size()), got(msg.size());
            portable->Reset();
            portable->Encrypt(msg.data(), expectCt.data(), static_cast<uint32_t>(msg.size()));
            portable->Reset();
            portable->Decrypt(msg.data(), expectPt.data(), static_cast<uint32_t>(msg.size()));
            uint8_t cvPortable[16], cvFast[16];
            portable->GetIV(cvPortable);

            fast->Reset();
            fast->Encrypt(msg.data(), got.data(), static_cast<uint32_t>(msg.size()));
            EXPECT_EQ(ToHex(got), ToHex(expectCt)) << "encrypt, one call";
            fast->Reset();
            got = msg;
            uint32_t off = 0;
            for (uint32_t piece : pieces) {
                fast->Decrypt(got.data() + off, got.data() + off, piece);
                off += piece;
            }
            fast->Decrypt(got.data() + off, got.data() + off, static_cast<uint32_t>(msg.size() - off));
            EXPECT_EQ(ToHex(got), ToHex(expectPt)) << "decrypt in place, in pieces";
            fast->GetIV(cvFast);
            EXPECT_EQ(ToHex(cvFast, bs), ToHex(cvPortable, bs)) << "chaining value after decryption";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, AcceleratedPaths,
                         ::testing::Combine(::testing::ValuesIn(kFamilies), ::testing::ValuesIn(kPaths)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// A key of `bits` bits must encrypt like the key that the length rule turns it into: `equivalent`
// maps the random key bytes (ceil(bits / 8) of them, a half-used last byte included) to the key
// bytes and size that give the same cipher.
struct KeyRule {
    const char* name;
    std::function<TDCP_blockcipher*()> make;
    uint32_t bits;
    std::function<std::vector<uint8_t>(std::vector<uint8_t>)> equivalent;
    uint32_t equivalentBits;
};

std::vector<uint8_t> Cut(std::vector<uint8_t> key, size_t keep, size_t total) {
    key.resize(keep);
    key.resize(total, 0);
    return key;
}

std::vector<uint8_t> CutThenByte(std::vector<uint8_t> key, size_t keep, uint8_t marker) {
    key.resize(keep);
    key.push_back(marker);
    key.resize(32, 0);
    return key;
}

TDCP_blockcipher* NewRijndael() {
    return new TDCP_rijndael;
}
TDCP_blockcipher* NewSerpent() {
    return new TDCP_serpent;
}

const KeyRule kKeyRules[] = {
    // Rijndael: whole bytes only, zero-extended to 16, 24 or 32 bytes.
    {"Rijndael4_is_zero_key", NewRijndael, 4, [](auto k) { return Cut(k, 0, 16); }, 128},
    {"Rijndael8_is_padded_128", NewRijndael, 8, [](auto k) { return Cut(k, 1, 16); }, 128},
    {"Rijndael132_is_128", NewRijndael, 132, [](auto k) { return Cut(k, 16, 16); }, 128},
    {"Rijndael136_is_padded_192", NewRijndael, 136, [](auto k) { return Cut(k, 17, 24); }, 192},
    {"Rijndael160_is_padded_192", NewRijndael, 160, [](auto k) { return Cut(k, 20, 24); }, 192},
    {"Rijndael196_is_192", NewRijndael, 196, [](auto k) { return Cut(k, 24, 24); }, 192},
    {"Rijndael200_is_padded_256", NewRijndael, 200, [](auto k) { return Cut(k, 25, 32); }, 256},
    {"Rijndael252_is_padded_256", NewRijndael, 252, [](auto k) { return Cut(k, 31, 32); }, 256},
    // Serpent: whole bytes, then a 1 bit at position Size, which for a half byte is bit 4.
    {"Serpent4_is_bit_4", NewSerpent, 4, [](auto k) { return CutThenByte(k, 0, 0x10); }, 256},
    {"Serpent128_is_256_with_01", NewSerpent, 128, [](auto k) { return CutThenByte(k, 16, 0x01); }, 256},
    {"Serpent132_is_256_with_10", NewSerpent, 132, [](auto k) { return CutThenByte(k, 16, 0x10); }, 256},
    {"Serpent160_is_256_with_01", NewSerpent, 160, [](auto k) { return CutThenByte(k, 20, 0x01); }, 256},
    {"Serpent252_is_256_with_10", NewSerpent, 252, [](auto k) { return CutThenByte(k, 31, 0x10); }, 256},
};

class KeyLengthRule : public ::testing::TestWithParam<KeyRule> {};

TEST_P(KeyLengthRule, ActsAsTheExtendedKey) {
    const KeyRule& rule = GetParam();
    std::unique_ptr<TDCP_blockcipher> a(rule.make()), b(rule.make());
    std::mt19937 rng(rule.bits);
    for (int trial = 0; trial < 4; ++trial) {
        // Every byte random, so the unused half of a last byte is set too.
        const std::vector<uint8_t> key = RandomVector(rng, (rule.bits + 7) / 8);
        const std::vector<uint8_t> other = rule.equivalent(key);
        ASSERT_EQ(other.size() * 8, rule.equivalentBits);
        a->Init(key.data(), rule.bits, nullptr);
        b->Init(other.data(), rule.equivalentBits, nullptr);
        const std::vector<uint8_t> pt = RandomVector(rng, 16);
        std::vector<uint8_t> ca(16), cb(16), back(16);
        a->EncryptECB(pt.data(), ca.data());
        b->EncryptECB(pt.data(), cb.data());
        EXPECT_EQ(ToHex(ca), ToHex(cb)) << "key " << ToHex(key);
        a->DecryptECB(cb.data(), back.data());
        EXPECT_EQ(ToHex(back), ToHex(pt));
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, KeyLengthRule, ::testing::ValuesIn(kKeyRules),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
