// SPDX-License-Identifier: GPL-3.0-or-later
// Every entry of every accelerated family of 64-bit block ciphers (DES and Triple DES, RC2,
// CAST-128, Blowfish), forced with LOCKVANE_CPU=family=name: the component reports the entry it
// runs; the known-answer files hold on it, one block at a time and in batches that cross every
// entry's group widths; it agrees with the portable entry over calls of any size in every mode;
// and it matches an independent library (libgcrypt, nettle) in every mode and in batches. An
// entry the processor cannot run is skipped, naming it.
#include <gcrypt.h>
#include <gtest/gtest.h>
#include <nettle/arctwo.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "crypto/implementation.h"
#include "crypto/registry.h"
#include "platform/CpuFeatures.h"
#include "tests/support/reference.h"
#include "tests/support/scoped_env.h"
#include "tests/support/vectors.h"

namespace {

// One entry of one family, run by one of the family's algorithms.
struct PathCase {
    std::string family;
    std::string entry;
    std::string algorithm;
    bool (*usable)(const TCpuFeatures&);
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.family << "=" << c.entry << " " << c.algorithm;
}


// The entries of the families whose algorithms are 64-bit block ciphers, each with each
// algorithm of its family.
std::vector<PathCase> SmallBlockCases() {
    std::vector<PathCase> cases;
    for (const TImplementationFamily& f : AllImplementationFamilies())
        for (const char* algorithm : f.Algorithms) {
            const TDCP_cipherclass* cls = FindCipherClass(algorithm);
            if (cls == nullptr || cls->GetBlockSize() != 64)
                continue;
            for (size_t i = 0; i < f.Names.size(); ++i)
                cases.push_back({f.Family, f.Names[i], algorithm, f.Usable[i]});
        }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<PathCase>& info) {
    std::string n;
    for (const std::string& part : {info.param.family, info.param.entry, info.param.algorithm}) {
        if (!n.empty())
            n += '_';
        for (char ch : part)
            n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
}

// Triple DES as K1|K2|K3 for a reference that always takes three keys.
std::vector<uint8_t> TripleDesKeys(const std::vector<uint8_t>& key, uint32_t bits) {
    std::vector<uint8_t> k = KeyWholeBytes(key, bits, 24);
    if (bits <= 128)
        std::copy_n(k.begin(), 8, k.begin() + 16);  // K3 = K1
    return k;
}

std::unique_ptr<RefBlock> NettleRc2(const std::vector<uint8_t>& key) {
    auto ctx = std::make_shared<arctwo_ctx>();
    arctwo_set_key_ekb(ctx.get(), key.size(), key.data(), 1024);
    return MakeRefBlock(
        8, [ctx](const uint8_t* in, uint8_t* out) { arctwo_encrypt(ctx.get(), 8, out, in); },
        [ctx](const uint8_t* in, uint8_t* out) { arctwo_decrypt(ctx.get(), 8, out, in); });
}

// An independent cipher keyed as the component is by `bits` bits of `key`, at a key length the
// file job derives for the algorithm.
struct Reference {
    uint32_t bits;
    std::function<std::unique_ptr<RefBlock>(const std::vector<uint8_t>& key, uint32_t bits)> make;
};

std::optional<Reference> ReferenceFor(const std::string& algorithm) {
    if (algorithm == "DES")
        return Reference{64, [](const std::vector<uint8_t>& k, uint32_t b) {
                             return GcryptBlock(GCRY_CIPHER_DES, KeyWholeBytes(k, b, 8));
                         }};
    if (algorithm == "3DES")
        return Reference{192, [](const std::vector<uint8_t>& k, uint32_t b) {
                             return GcryptBlock(GCRY_CIPHER_3DES, TripleDesKeys(k, b));
                         }};
    if (algorithm == "RC2")
        return Reference{256, [](const std::vector<uint8_t>& k, uint32_t b) {
                             return NettleRc2(std::vector<uint8_t>(k.begin(), k.begin() + b / 8));
                         }};
    if (algorithm == "Cast128")
        return Reference{128, [](const std::vector<uint8_t>& k, uint32_t b) {
                             return GcryptBlock(GCRY_CIPHER_CAST5, KeyWholeBytes(k, b, 16));
                         }};
    if (algorithm == "Blowfish")
        return Reference{256, [](const std::vector<uint8_t>& k, uint32_t b) {
                             return GcryptBlock(GCRY_CIPHER_BLOWFISH,
                                                std::vector<uint8_t>(k.begin(), k.begin() + b / 8));
                         }};
    return std::nullopt;
}

// Block counts across the group widths of every entry (64 blocks in AVX-512 registers, 16 or 8
// in SSE2 registers, 8 or 4 scalar blocks side by side, then single blocks) and across the
// modes' batches of 128 blocks.
const std::vector<uint32_t> kBlockCounts = {1,  2,  3,  4,  5,   7,   8,   9,   15,  16,  17,  31, 32,
                                            33, 63, 64, 65, 127, 128, 129, 135, 191, 192, 200, 257};
// Message lengths in bytes: short ones around a block, then across the same widths with tails.
const std::vector<size_t> kLengths = {0,      1,           7,          8,           9,          8 * 3 + 5,
                                      8 * 8,  8 * 9 + 1,   8 * 16 + 7, 8 * 17,      8 * 63 + 3, 8 * 64,
                                      8 * 65, 8 * 127 + 5, 8 * 129,    8 * 200 + 7, 8 * 257 + 1};

const TDCP_ciphermode kModes[] = {cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR};

class SmallBlockPaths : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        const PathCase& c = GetParam();
        {
            ScopedCpuSetting all(std::nullopt);
            if (c.usable != nullptr && !c.usable(CpuFeatures()))
                GTEST_SKIP() << c.family << "=" << c.entry << " needs " << FeaturesLacking(c.usable, TCpuFeatures{})
                             << ", which this processor lacks";
        }
        fClass = FindCipherClass(c.algorithm);
        ASSERT_NE(fClass, nullptr) << c.algorithm;
    }

    // A new component of the algorithm, keyed with `bits` bits of `key` under LOCKVANE_CPU
    // `setting`.
    std::unique_ptr<TDCP_blockcipher> Keyed(const std::string& setting, const std::vector<uint8_t>& key, uint32_t bits,
                                            const void* iv = nullptr) const {
        std::unique_ptr<TDCP_blockcipher> cipher(dynamic_cast<TDCP_blockcipher*>(fClass->Create()));
        EXPECT_NE(cipher, nullptr);
        ScopedCpuSetting scope(setting);
        cipher->Init(key.data(), bits, iv);
        return cipher;
    }

    std::string Forced() const { return GetParam().family + "=" + GetParam().entry; }

    const TDCP_cipherclass* fClass = nullptr;
};

TEST_P(SmallBlockPaths, ReportsTheForcedEntry) {
    std::mt19937 rng(1);
    const std::vector<uint8_t> key = RandomVector(rng, 64);
    const uint32_t bits = static_cast<uint32_t>(std::min(128, fClass->GetMaxKeySize()));
    EXPECT_STREQ(Keyed(Forced(), key, bits)->ImplementationName(), GetParam().entry.c_str());
    // Keyed again under another setting, it takes that setting's choice.
    auto cipher = Keyed(Forced(), key, bits);
    {
        ScopedCpuSetting portable("portable");
        cipher->Init(key.data(), bits, nullptr);
    }
    EXPECT_STREQ(cipher->ImplementationName(), "portable");
}

TEST_P(SmallBlockPaths, MatchesTheKnownAnswersInSingleBlocksAndBatches) {
    const auto cases = LoadVectors(VectorFileFor(GetParam().algorithm),
                                   {"key", "keybits", "pt", "ct", "iterate", "a", "b", "a_out", "b_out"});
    int checked = 0;
    for (const VectorCase& c : cases) {
        if (c.Has("iterate"))
            continue;  // the maintenance test has its own check in the cipher's file
        SCOPED_TRACE(c.Where());
        const auto key = FromHex(c.Get("key"));
        const auto pt = FromHex(c.Get("pt"));
        const auto ct = FromHex(c.Get("ct"));
        ASSERT_EQ(pt.size(), 8u);
        auto cipher = Keyed(Forced(), key, static_cast<uint32_t>(std::stoul(c.Get("keybits"))));
        ASSERT_STREQ(cipher->ImplementationName(), GetParam().entry.c_str());
        std::vector<uint8_t> out(8);
        cipher->EncryptECB(pt.data(), out.data());
        EXPECT_EQ(ToHex(out), c.Get("ct")) << "EncryptECB";
        cipher->DecryptECB(ct.data(), out.data());
        EXPECT_EQ(ToHex(out), c.Get("pt")) << "DecryptECB";
        // The same block many times over, so that every group width of the entry sees it.
        constexpr uint32_t kCopies = 135;
        std::vector<uint8_t> pts, cts;
        for (uint32_t i = 0; i < kCopies; ++i) {
            pts.insert(pts.end(), pt.begin(), pt.end());
            cts.insert(cts.end(), ct.begin(), ct.end());
        }
        std::vector<uint8_t> batch(pts.size());
        cipher->EncryptBlocks(pts.data(), batch.data(), kCopies);
        EXPECT_EQ(ToHex(batch), ToHex(cts)) << "EncryptBlocks";
        cipher->DecryptBlocks(cts.data(), batch.data(), kCopies);
        EXPECT_EQ(ToHex(batch), ToHex(pts)) << "DecryptBlocks";
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_P(SmallBlockPaths, AgreesWithThePortableEntryOverCallsOfAnySize) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> callSize(0, 8 * 300);
    for (uint32_t bits : {64u, 128u, 192u, 256u}) {
        if (bits > static_cast<uint32_t>(fClass->GetMaxKeySize()))
            continue;
        SCOPED_TRACE("key bits " + std::to_string(bits));
        const std::vector<uint8_t> key = RandomVector(rng, 64);
        for (TDCP_ciphermode mode : kModes) {
            SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)));
            for (bool encrypt : {true, false}) {
                const std::vector<uint8_t> iv = RandomVector(rng, 8);
                auto forced = Keyed(Forced(), key, bits, iv.data());
                auto portable = Keyed("portable", key, bits, iv.data());
                ASSERT_STREQ(portable->ImplementationName(), "portable");
                forced->SetCipherMode(mode);
                portable->SetCipherMode(mode);
                // One chain of calls, whole blocks and tails alike; both must leave the same
                // chaining value after every call.
                for (int call = 0; call < 24; ++call) {
                    const size_t size = call < 6 ? std::vector<size_t>{1, 7, 8, 9, 512, 1031}[call] : callSize(rng);
                    const std::vector<uint8_t> in = RandomVector(rng, size);
                    std::vector<uint8_t> a(size), b(size);
                    if (encrypt) {
                        forced->Encrypt(in.data(), a.data(), static_cast<uint32_t>(size));
                        portable->Encrypt(in.data(), b.data(), static_cast<uint32_t>(size));
                    } else {
                        forced->Decrypt(in.data(), a.data(), static_cast<uint32_t>(size));
                        portable->Decrypt(in.data(), b.data(), static_cast<uint32_t>(size));
                    }
                    ASSERT_EQ(ToHex(a), ToHex(b))
                        << (encrypt ? "encrypt" : "decrypt") << " call " << call << " of " << size << " bytes";
                    std::vector<uint8_t> cvA(8), cvB(8);
                    forced->GetIV(cvA.data());
                    portable->GetIV(cvB.data());
                    ASSERT_EQ(ToHex(cvA), ToHex(cvB)) << "chaining value after call " << call;
                }
            }
        }
    }
}

TEST_P(SmallBlockPaths, MatchesAnIndependentLibraryInBatchesAndEveryMode) {
    const std::optional<Reference> reference = ReferenceFor(GetParam().algorithm);
    ASSERT_TRUE(reference.has_value()) << "no independent reference for " << GetParam().algorithm;
    std::mt19937 rng(11);
    for (int k = 0; k < 3; ++k) {
        const std::vector<uint8_t> key = RandomVector(rng, 64);
        SCOPED_TRACE("key " + ToHex(key.data(), reference->bits / 8));
        auto cipher = Keyed(Forced(), key, reference->bits);
        ASSERT_STREQ(cipher->ImplementationName(), GetParam().entry.c_str());
        auto ref = reference->make(key, reference->bits);
        for (uint32_t count : kBlockCounts) {
            SCOPED_TRACE("blocks " + std::to_string(count));
            const std::vector<uint8_t> pt = RandomVector(rng, 8 * count);
            std::vector<uint8_t> ct(pt.size()), out(pt.size());
            for (size_t off = 0; off < pt.size(); off += 8)
                ref->Encrypt(&pt[off], &ct[off]);
            cipher->EncryptBlocks(pt.data(), out.data(), count);
            EXPECT_EQ(ToHex(out), ToHex(ct)) << "EncryptBlocks";
            cipher->DecryptBlocks(ct.data(), out.data(), count);
            EXPECT_EQ(ToHex(out), ToHex(pt)) << "DecryptBlocks";
            out = pt;
            cipher->EncryptBlocks(out.data(), out.data(), count);
            EXPECT_EQ(ToHex(out), ToHex(ct)) << "EncryptBlocks in place";
            cipher->DecryptBlocks(out.data(), out.data(), count);
            EXPECT_EQ(ToHex(out), ToHex(pt)) << "DecryptBlocks in place";
        }
        ExpectModesMatchReference(*cipher, *ref, rng, kLengths);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, SmallBlockPaths, ::testing::ValuesIn(SmallBlockCases()), CaseName);

// Without a request the first entry the processor can run is taken, and LOCKVANE_CPU=portable
// leaves only the portable code.
TEST(SmallBlockFamilies, TakeTheirFirstUsableEntryUnlessTheProcessorIsHiddenFromThem) {
    const std::vector<uint8_t> key(64, 0x5A);
    int families = 0;
    for (const TImplementationFamily& f : AllImplementationFamilies()) {
        ASSERT_FALSE(f.Names.empty());
        EXPECT_STREQ(f.Names.back(), "portable") << f.Family;
        for (const char* algorithm : f.Algorithms) {
            const TDCP_cipherclass* cls = FindCipherClass(algorithm);
            if (cls == nullptr) {  // a hash family's
                EXPECT_NE(FindHashClass(algorithm), nullptr) << algorithm;
                continue;
            }
            if (cls->GetBlockSize() != 64)
                continue;
            ++families;
            SCOPED_TRACE(std::string(f.Family) + " " + algorithm);
            const uint32_t bits = static_cast<uint32_t>(std::min(128, cls->GetMaxKeySize()));
            std::unique_ptr<TDCP_blockcipher> cipher(dynamic_cast<TDCP_blockcipher*>(cls->Create()));
            ASSERT_NE(cipher, nullptr);
            {
                ScopedCpuSetting all(std::nullopt);
                size_t first = 0;
                while (f.Usable[first] != nullptr && !f.Usable[first](CpuFeatures()))
                    ++first;
                cipher->Init(key.data(), bits, nullptr);
                EXPECT_STREQ(cipher->ImplementationName(), f.Names[first]);
            }
            {
                ScopedCpuSetting portable("portable");
                cipher->Init(key.data(), bits, nullptr);
                EXPECT_STREQ(cipher->ImplementationName(), "portable");
            }
        }
    }
    EXPECT_GT(families, 0);
}

}  // namespace
