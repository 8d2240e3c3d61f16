// SPDX-License-Identifier: GPL-3.0-or-later
// Every entry of every accelerated family (AllImplementationFamilies: the ciphers' batch and CBC
// code, the hashes' compression routines), forced one at a time with LOCKVANE_CPU=family=name:
// the component reports that entry; it reproduces the algorithm's known-answer file; a cipher
// agrees with its portable entry in all five modes over calls of any size (crossing every batch
// width, the chaining value carried from call to call) and with an independent library at every
// key length the file job uses; a hash agrees with libgcrypt on every block count in one Update,
// at the padding boundaries from unaligned buffers and on long messages in random pieces. A family
// joins by being in the list; only its independent reference is named here, by registry name.
// Entries the processor cannot run are skipped with the features they lack, and the summary of
// what ran goes to the file named by LOCKVANE_PATHS_REPORT.
#include <gcrypt.h>
#include <gtest/gtest.h>
#include <nettle/arctwo.h>
#include <unistd.h>
#include <nettle/serpent.h>
#include <nettle/twofish.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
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

// ---- the features an entry lacks here ----

using CpuSetting = ScopedCpuSetting;

// What this processor offers, with nothing switched off.
TCpuFeatures NativeFeatures() {
    CpuSetting none(std::nullopt);
    return CpuFeatures();
}

// ---- the matrix: one case per algorithm and entry ----

struct PathCase {
    std::string family, entry, algorithm;
    bool (*usable)(const TCpuFeatures&);
    bool portable;  // the family's last entry, which runs anywhere
};

std::vector<PathCase> AllCases() {
    std::vector<PathCase> cases;
    for (const TImplementationFamily& f : AllImplementationFamilies())
        for (const char* algorithm : f.Algorithms)
            for (size_t i = 0; i < f.Names.size(); ++i)
                cases.push_back({f.Family, f.Names[i], algorithm, f.Usable[i], i + 1 == f.Names.size()});
    return cases;
}

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.algorithm << " " << c.family << "=" << c.entry;
}

std::string CaseName(const PathCase& c) {
    std::string s = c.algorithm + "_" + c.entry;
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return s;
}

// Skips the test (from the fixture's SetUp) where the processor lacks the entry's features.
#define SKIP_UNLESS_RUNS(c)                                                                     \
    do {                                                                                        \
        const std::string lacking = FeaturesLacking((c).usable, NativeFeatures());              \
        if (!lacking.empty())                                                                   \
            GTEST_SKIP() << (c).family << "=" << (c).entry << " needs " << lacking              \
                         << ", which this processor lacks";                                     \
    } while (0)

std::string Setting(const PathCase& c) {
    return c.family + "=" + c.entry;
}

// ---- independent references for the ciphers, by registry name ----

using Reference = std::function<std::unique_ptr<RefBlock>(const std::vector<uint8_t>& key)>;

// Rijndael and Twofish zero-extend a key of whole bytes to 16, 24 or 32 bytes.
std::vector<uint8_t> ZeroExtendedTo128_192_256(const std::vector<uint8_t>& key) {
    std::vector<uint8_t> full = key;
    full.resize(key.size() <= 16 ? 16 : (key.size() <= 24 ? 24 : 32), 0);
    return full;
}

std::unique_ptr<RefBlock> GcryptAes(const std::vector<uint8_t>& key) {
    const std::vector<uint8_t> full = ZeroExtendedTo128_192_256(key);
    const int algo =
        full.size() == 16 ? GCRY_CIPHER_AES128 : (full.size() == 24 ? GCRY_CIPHER_AES192 : GCRY_CIPHER_AES256);
    return GcryptBlock(algo, full);
}

// Serpent pads a short key with one 1 bit above its top bit; libgcrypt gets that as the explicit
// 256-bit key (whole-byte sizes: the byte 01 after the key bytes, then zero bytes).
std::unique_ptr<RefBlock> GcryptSerpent(const std::vector<uint8_t>& key) {
    std::vector<uint8_t> full = key;
    if (full.size() < 32)
        full.push_back(0x01);
    full.resize(32, 0);
    return GcryptBlock(GCRY_CIPHER_SERPENT256, full);
}

// nettle's own short-key setup, which applies the published padding itself.
std::unique_ptr<RefBlock> NettleSerpent(const std::vector<uint8_t>& key) {
    auto ctx = std::make_shared<serpent_ctx>();
    serpent_set_key(ctx.get(), key.size(), key.data());
    return MakeRefBlock(
        16, [ctx](const uint8_t* in, uint8_t* out) { serpent_encrypt(ctx.get(), 16, out, in); },
        [ctx](const uint8_t* in, uint8_t* out) { serpent_decrypt(ctx.get(), 16, out, in); });
}

std::unique_ptr<RefBlock> NettleTwofish(const std::vector<uint8_t>& key) {
    const std::vector<uint8_t> full = ZeroExtendedTo128_192_256(key);
    auto ctx = std::make_shared<twofish_ctx>();
    twofish_set_key(ctx.get(), full.size(), full.data());
    return MakeRefBlock(
        16, [ctx](const uint8_t* in, uint8_t* out) { twofish_encrypt(ctx.get(), 16, out, in); },
        [ctx](const uint8_t* in, uint8_t* out) { twofish_decrypt(ctx.get(), 16, out, in); });
}

// Triple DES as K1|K2|K3 (K3 = K1 for two-key sizes), short keys zero-filled.
std::unique_ptr<RefBlock> GcryptTripleDes(const std::vector<uint8_t>& key) {
    std::vector<uint8_t> k = key;
    k.resize(24, 0);
    if (key.size() <= 16)
        std::copy_n(k.begin(), 8, k.begin() + 16);
    return GcryptBlock(GCRY_CIPHER_3DES, k);
}

// RC2 with an effective key length of 1024 bits.
std::unique_ptr<RefBlock> NettleRc2(const std::vector<uint8_t>& key) {
    auto ctx = std::make_shared<arctwo_ctx>();
    arctwo_set_key_ekb(ctx.get(), key.size(), key.data(), 1024);
    return MakeRefBlock(
        8, [ctx](const uint8_t* in, uint8_t* out) { arctwo_encrypt(ctx.get(), 8, out, in); },
        [ctx](const uint8_t* in, uint8_t* out) { arctwo_decrypt(ctx.get(), 8, out, in); });
}

const std::multimap<std::string, Reference>& CipherReferences() {
    static const std::multimap<std::string, Reference> refs = {
        {"Rijndael", GcryptAes},
        {"Serpent", GcryptSerpent},
        {"Serpent", NettleSerpent},
        {"Twofish", NettleTwofish},
        {"Blowfish", [](const std::vector<uint8_t>& k) { return GcryptBlock(GCRY_CIPHER_BLOWFISH, k); }},
        {"Cast128", [](const std::vector<uint8_t>& k) { return GcryptBlock(GCRY_CIPHER_CAST5, k); }},
        {"DES", [](const std::vector<uint8_t>& k) { return GcryptBlock(GCRY_CIPHER_DES, k); }},
        {"3DES", GcryptTripleDes},
        {"RC2", NettleRc2},
    };
    return refs;
}

const std::map<std::string, int>& HashReferences() {
    static const std::map<std::string, int> refs = {
        {"SHA1", GCRY_MD_SHA1}, {"SHA256", GCRY_MD_SHA256}, {"SHA384", GCRY_MD_SHA384}, {"SHA512", GCRY_MD_SHA512}};
    return refs;
}

// The key lengths the file job gives a cipher: the digest sizes 128..256 bits, cut to its largest.
std::vector<uint32_t> FileKeyBits(int32_t maxKeyBits) {
    std::vector<uint32_t> bits;
    for (uint32_t b : {128u, 160u, 192u, 256u})
        if (b <= static_cast<uint32_t>(maxKeyBits))
            bits.push_back(b);
    if (bits.empty())
        bits.push_back(static_cast<uint32_t>(maxKeyBits));
    return bits;
}

// Block counts and message lengths across the batch widths of every entry (up to 64 blocks per
// pass, single registers and narrower entries after it): 1..3 batches of the widest and a tail.
const std::vector<uint32_t> kBlockCounts = {1,  2,  3,  4,  5,  7,  8,  9,   15,  16,  17,  31,
                                            32, 33, 47, 48, 63, 64, 65, 100, 127, 128, 129, 199};

std::vector<size_t> LengthsFor(size_t bs) {
    std::vector<size_t> lengths = {0, 1, bs - 1, bs, bs + 1};
    for (size_t blocks : {3u, 4u, 8u, 16u, 17u, 31u, 32u, 33u, 64u, 99u, 130u})
        lengths.push_back(bs * blocks + (blocks * 7) % bs);
    return lengths;
}

std::unique_ptr<TDCP_blockcipher> NewCipher(const std::string& algorithm) {
    const TDCP_cipherclass* c = FindCipherClass(algorithm);
    if (c == nullptr || !c->IsBlockCipher())
        return nullptr;
    return std::unique_ptr<TDCP_blockcipher>(static_cast<TDCP_blockcipher*>(c->Create()));
}

std::unique_ptr<TDCP_hash> NewHash(const std::string& algorithm) {
    const TDCP_hashclass* h = FindHashClass(algorithm);
    return h ? std::unique_ptr<TDCP_hash>(h->Create()) : nullptr;
}

// ---- ciphers ----

class CipherPath : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        SKIP_UNLESS_RUNS(GetParam());
        fCipher = NewCipher(GetParam().algorithm);
        if (!fCipher)
            GTEST_SKIP() << GetParam().algorithm << " is a hash";
    }
    // The cipher keyed with the entry forced; fails if it runs another entry.
    void Key(TDCP_blockcipher& cipher, const std::vector<uint8_t>& key, uint32_t bits, const void* iv) {
        CpuSetting forced(Setting(GetParam()));
        cipher.Init(key.data(), bits, iv);
        ASSERT_STREQ(cipher.ImplementationName(), GetParam().entry.c_str());
    }
    std::unique_ptr<TDCP_blockcipher> fCipher;
};

// Every single-block line of the file through the single-block calls and, replicated across more
// blocks than the widest batch, through the batch calls and CBC decryption (zero IV: the first
// block is the plain decryption, every later one XORs the ciphertext before it back in).
TEST_P(CipherPath, KnownAnswerFile) {
    const size_t bs = static_cast<size_t>(fCipher->BlockSize() / 8);
    constexpr uint32_t kCopies = 70;
    int checked = 0;
    const std::string file = VectorFileFor(GetParam().algorithm);
    for (const VectorCase& v : LoadVectors(
             file, {"key", "keybits", "pt", "ct", "iterate", "a", "b", "a_out", "b_out", "mode", "iv", "effective"})) {
        if (!v.Has("pt") || !v.Has("ct") || !v.Has("key") || !v.Has("keybits") || v.Has("mode") || v.Has("iv") ||
            v.Has("effective"))
            continue;
        const auto key = FromHex(v.Get("key")), pt = FromHex(v.Get("pt")), ct = FromHex(v.Get("ct"));
        ASSERT_EQ(pt.size(), bs) << v.Where();
        const std::vector<uint8_t> zero(bs, 0);
        Key(*fCipher, key, static_cast<uint32_t>(std::stoul(v.Get("keybits"))), zero.data());
        std::vector<uint8_t> out(bs);
        fCipher->EncryptECB(pt.data(), out.data());
        ASSERT_EQ(ToHex(out), v.Get("ct")) << v.Where() << " EncryptECB";
        fCipher->DecryptECB(ct.data(), out.data());
        ASSERT_EQ(ToHex(out), v.Get("pt")) << v.Where() << " DecryptECB";

        std::vector<uint8_t> pts, cts, batch(bs * kCopies);
        for (uint32_t i = 0; i < kCopies; ++i) {
            pts.insert(pts.end(), pt.begin(), pt.end());
            cts.insert(cts.end(), ct.begin(), ct.end());
        }
        fCipher->EncryptBlocks(pts.data(), batch.data(), kCopies);
        ASSERT_EQ(ToHex(batch), ToHex(cts)) << v.Where() << " EncryptBlocks";
        fCipher->DecryptBlocks(cts.data(), batch.data(), kCopies);
        ASSERT_EQ(ToHex(batch), ToHex(pts)) << v.Where() << " DecryptBlocks";
        fCipher->SetCipherMode(cmCBC);
        fCipher->Decrypt(cts.data(), batch.data(), static_cast<uint32_t>(bs * kCopies));
        ASSERT_EQ(ToHex(batch.data(), bs), v.Get("pt")) << v.Where() << " CBC first block";
        for (uint32_t i = 1; i < kCopies; ++i)
            for (size_t b = 0; b < bs; ++b)
                ASSERT_EQ(batch[bs * i + b], pt[b] ^ ct[b]) << v.Where() << " CBC block " << i;
        ++checked;
    }
    EXPECT_GT(checked, 0) << file << " has no single-block lines";
}

// The entry's output equals the portable entry's in every mode, for a long message in one call
// and cut into calls of whole blocks whose sizes do not line up with any batch width (the
// chaining value has to carry over from one call into the next exactly).
TEST_P(CipherPath, AgreesWithPortableEntryOverCallsOfAnySize) {
    std::mt19937 rng(static_cast<uint32_t>(std::hash<std::string>{}(CaseName(GetParam()))));
    const size_t bs = static_cast<size_t>(fCipher->BlockSize() / 8);
    const std::vector<uint32_t> blocks = {5, 37, 1, 100, 3, 64, 34, 17, 129};
    const std::vector<uint8_t> msg = RandomVector(rng, bs * 400 + 11);
    std::unique_ptr<TDCP_blockcipher> portable = NewCipher(GetParam().algorithm);
    for (uint32_t bits : FileKeyBits(fCipher->MaxKeySize())) {
        const std::vector<uint8_t> key = RandomVector(rng, bits / 8);
        const std::vector<uint8_t> iv = RandomVector(rng, bs);
        {
            CpuSetting setting(std::string("portable"));
            portable->Init(key.data(), bits, iv.data());
        }
        Key(*fCipher, key, bits, iv.data());
        for (TDCP_ciphermode mode : {cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR}) {
            SCOPED_TRACE("bits " + std::to_string(bits) + " mode " + std::to_string(static_cast<int>(mode)));
            portable->SetCipherMode(mode);
            fCipher->SetCipherMode(mode);
            std::vector<uint8_t> expectCt(msg.size()), expectPt(msg.size()), got(msg.size());
            portable->Reset();
            portable->Encrypt(msg.data(), expectCt.data(), static_cast<uint32_t>(msg.size()));
            portable->Reset();
            portable->Decrypt(msg.data(), expectPt.data(), static_cast<uint32_t>(msg.size()));
            std::vector<uint8_t> cvPortable(bs), cvFast(bs);
            portable->GetIV(cvPortable.data());

            fCipher->Reset();
            fCipher->Encrypt(msg.data(), got.data(), static_cast<uint32_t>(msg.size()));
            EXPECT_EQ(ToHex(got), ToHex(expectCt)) << "encrypt, one call";
            for (bool decrypt : {false, true}) {
                fCipher->Reset();
                got = msg;
                size_t off = 0;
                for (uint32_t n : blocks) {
                    const size_t piece = std::min(bs * n, msg.size() - off);
                    if (decrypt)
                        fCipher->Decrypt(got.data() + off, got.data() + off, static_cast<uint32_t>(piece));
                    else
                        fCipher->Encrypt(got.data() + off, got.data() + off, static_cast<uint32_t>(piece));
                    off += piece;
                }
                if (decrypt)
                    fCipher->Decrypt(got.data() + off, got.data() + off, static_cast<uint32_t>(msg.size() - off));
                else
                    fCipher->Encrypt(got.data() + off, got.data() + off, static_cast<uint32_t>(msg.size() - off));
                EXPECT_EQ(ToHex(got), ToHex(decrypt ? expectPt : expectCt)) << "in place, in pieces";
            }
            fCipher->GetIV(cvFast.data());
            EXPECT_EQ(ToHex(cvFast), ToHex(cvPortable)) << "chaining value after decryption";
        }
    }
}

// Random keys at every file-job key length against each independent reference: single blocks,
// batches of every count out of place and in place, and the five modes over lengths that cross
// the batch widths.
TEST_P(CipherPath, AgreesWithIndependentLibraries) {
    const auto [first, last] = CipherReferences().equal_range(GetParam().algorithm);
    ASSERT_NE(first, last) << "no independent reference for " << GetParam().algorithm;
    const size_t bs = static_cast<size_t>(fCipher->BlockSize() / 8);
    std::mt19937 rng(static_cast<uint32_t>(std::hash<std::string>{}(CaseName(GetParam()) + "ref")));
    for (auto it = first; it != last; ++it)
        for (uint32_t bits : FileKeyBits(fCipher->MaxKeySize()))
            for (int k = 0; k < 3; ++k) {
                const std::vector<uint8_t> key = RandomVector(rng, bits / 8);
                SCOPED_TRACE("bits " + std::to_string(bits) + " key " + ToHex(key));
                auto ref = it->second(key);
                Key(*fCipher, key, bits, nullptr);
                for (int b = 0; b < 4; ++b)
                    ExpectBlockMatchesReference(*fCipher, *ref, rng);
                for (uint32_t count : kBlockCounts) {
                    const std::vector<uint8_t> pt = RandomVector(rng, bs * count);
                    std::vector<uint8_t> ct(pt.size()), out(pt.size());
                    for (size_t off = 0; off < pt.size(); off += bs)
                        ref->Encrypt(&pt[off], &ct[off]);
                    fCipher->EncryptBlocks(pt.data(), out.data(), count);
                    ASSERT_EQ(ToHex(out), ToHex(ct)) << "EncryptBlocks " << count;
                    fCipher->DecryptBlocks(ct.data(), out.data(), count);
                    ASSERT_EQ(ToHex(out), ToHex(pt)) << "DecryptBlocks " << count;
                    out = pt;
                    fCipher->EncryptBlocks(out.data(), out.data(), count);
                    ASSERT_EQ(ToHex(out), ToHex(ct)) << "EncryptBlocks in place " << count;
                    fCipher->DecryptBlocks(out.data(), out.data(), count);
                    ASSERT_EQ(ToHex(out), ToHex(pt)) << "DecryptBlocks in place " << count;
                }
                if (k == 0)
                    ExpectModesMatchReference(*fCipher, *ref, rng, LengthsFor(bs));
            }
}

// ---- hashes ----

class HashPath : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        SKIP_UNLESS_RUNS(GetParam());
        fHash = NewHash(GetParam().algorithm);
        if (!fHash)
            GTEST_SKIP() << GetParam().algorithm << " is a cipher";
        const auto it = HashReferences().find(GetParam().algorithm);
        ASSERT_NE(it, HashReferences().end()) << "no independent reference for " << GetParam().algorithm;
        fGcrypt = it->second;
        fSetting.emplace(Setting(GetParam()));
        fHash->Init();
        ASSERT_STREQ(fHash->ImplementationName(), GetParam().entry.c_str());
    }
    void TearDown() override { fSetting.reset(); }

    // Our digest of msg passed in the given pieces, in order (they must add up to msg's length).
    std::vector<uint8_t> Ours(const uint8_t* msg, size_t size, const std::vector<size_t>& pieces) {
        std::vector<uint8_t> digest(static_cast<size_t>(fHash->HashSize() / 8));
        fHash->Init();
        size_t pos = 0;
        for (size_t n : pieces) {
            fHash->Update(msg + pos, static_cast<uint32_t>(n));
            pos += n;
        }
        EXPECT_EQ(pos, size);
        fHash->Final(digest.data());
        return digest;
    }
    std::vector<uint8_t> Ours(const std::vector<uint8_t>& msg, const std::vector<size_t>& pieces) {
        return Ours(msg.data(), msg.size(), pieces);
    }
    std::vector<uint8_t> Theirs(const std::vector<uint8_t>& msg) {
        return GcryptDigest(fGcrypt, msg.data(), msg.size());
    }
    // The hash's block: 64 bytes, or 128 for digests over 256 bits.
    size_t Block() const { return fHash->HashSize() > 256 ? 128 : 64; }

    std::unique_ptr<TDCP_hash> fHash;
    int fGcrypt = 0;
    std::optional<CpuSetting> fSetting;
};

TEST_P(HashPath, KnownAnswerFile) {
    int checked = 0;
    for (const VectorCase& c : LoadVectors(VectorFileFor(GetParam().algorithm), {"msg", "repeat", "digest"})) {
        const std::vector<uint8_t> msg = MessageOf(c);
        EXPECT_EQ(ToHex(Ours(msg, {msg.size()})), c.Get("digest")) << c.Where();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// A partly filled block (none, one byte, all but one byte), then 0 to 7 whole blocks and a tail
// of 0 or 5 bytes in one Update: the runs the accelerated routines get, with the odd and even
// block counts that routines taking blocks in pairs treat differently.
TEST_P(HashPath, EveryBlockCountInOneUpdateAgreesWithLibgcrypt) {
    std::mt19937 rng(4180);
    const size_t block = Block();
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
TEST_P(HashPath, PaddingBoundariesFromUnalignedBuffersAgreeWithLibgcrypt) {
    std::mt19937 rng(1802);
    const size_t block = Block(), trailer = block == 64 ? 8 : 16;
    for (size_t blocks = 0; blocks <= 2; ++blocks)
        for (size_t last : {size_t{0}, size_t{1}, block - trailer - 1, block - trailer, block - 1}) {
            const size_t len = blocks * block + last;
            const std::vector<uint8_t> msg = RandomVector(rng, len);
            const std::string expected = ToHex(Theirs(msg));
            for (size_t offset = 0; offset < 16; ++offset) {
                std::vector<uint8_t> shifted(offset + len);
                std::copy(msg.begin(), msg.end(), shifted.begin() + static_cast<std::ptrdiff_t>(offset));
                ASSERT_EQ(ToHex(Ours(shifted.data() + offset, len, {len})), expected)
                    << "length " << len << ", offset " << offset;
            }
        }
}

// Long random messages in random pieces, from single bytes to many blocks, zero-length pieces
// included.
TEST_P(HashPath, RandomMessagesInRandomPiecesAgreeWithLibgcrypt) {
    std::mt19937 rng(static_cast<uint32_t>(std::hash<std::string>{}(CaseName(GetParam()))));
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

std::vector<PathCase> CasesOf(bool hashes) {
    std::vector<PathCase> out;
    for (const PathCase& c : AllCases())
        if ((FindHashClass(c.algorithm) != nullptr) == hashes)
            out.push_back(c);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Families, CipherPath, ::testing::ValuesIn(CasesOf(false)),
                         [](const auto& info) { return CaseName(info.param); });
INSTANTIATE_TEST_SUITE_P(Families, HashPath, ::testing::ValuesIn(CasesOf(true)),
                         [](const auto& info) { return CaseName(info.param); });

// ---- the table itself ----

// Every family lists its entries once each and ends with the portable entry, which runs anywhere,
// and names only algorithms the registry has; with LOCKVANE_CPU=portable every component reports
// it, and an entry asked for by name that this processor cannot run gives way to the best one it
// can.
TEST(ImplementationTables, EndInPortableAndFallBackWhereAnEntryCannotRun) {
    const TCpuFeatures native = NativeFeatures();
    for (const TImplementationFamily& f : AllImplementationFamilies()) {
        SCOPED_TRACE(f.Family);
        ASSERT_FALSE(f.Names.empty());
        EXPECT_STREQ(f.Names.back(), "portable");
        EXPECT_EQ(f.Usable.back(), nullptr);
        for (size_t i = 0; i < f.Names.size(); ++i)
            for (size_t j = i + 1; j < f.Names.size(); ++j)
                EXPECT_STRNE(f.Names[i], f.Names[j]);
        std::string best;
        for (size_t i = 0; i < f.Names.size() && best.empty(); ++i)
            if (f.Usable[i] == nullptr || f.Usable[i](native))
                best = f.Names[i];
        for (const char* algorithm : f.Algorithms) {
            auto name = [&](const std::optional<std::string>& setting) -> std::string {
                CpuSetting s(setting);
                if (auto cipher = NewCipher(algorithm)) {
                    const std::vector<uint8_t> key(static_cast<size_t>(cipher->MaxKeySize() / 8), 0x5a);
                    cipher->Init(key.data(), static_cast<uint32_t>(cipher->MaxKeySize()), nullptr);
                    return cipher->ImplementationName();
                }
                auto hash = NewHash(algorithm);
                EXPECT_NE(hash, nullptr) << algorithm << " is not in the registry";
                if (!hash)
                    return {};
                hash->Init();
                return hash->ImplementationName();
            };
            EXPECT_EQ(name(std::string("portable")), "portable") << algorithm;
            EXPECT_EQ(name(std::nullopt), best) << algorithm;
            for (size_t i = 0; i < f.Names.size(); ++i)
                if (f.Usable[i] != nullptr && !f.Usable[i](native)) {
                    EXPECT_EQ(name(std::string(f.Family) + "=" + f.Names[i]), best) << algorithm << " " << f.Names[i];
                }
        }
    }
}

// A hash picks its routine at every Init from the features read then, so one object changes
// routine with the setting; before its first Init it names none.
TEST(ImplementationTables, AHashChoosesAgainAtEveryInit) {
    const TCpuFeatures native = NativeFeatures();
    int checked = 0;
    for (const TImplementationFamily& f : AllImplementationFamilies())
        for (const char* algorithm : f.Algorithms) {
            std::unique_ptr<TDCP_hash> hash = NewHash(algorithm);
            if (!hash || f.Usable.front() == nullptr || !f.Usable.front()(native))
                continue;
            SCOPED_TRACE(algorithm);
            EXPECT_EQ(hash->ImplementationName(), nullptr);
            CpuSetting setting(std::string("portable"));
            hash->Init();
            EXPECT_STREQ(hash->ImplementationName(), "portable");
            setting.Apply(std::nullopt);
            hash->Init();
            EXPECT_STREQ(hash->ImplementationName(), f.Names.front());
            ++checked;
        }
    if (checked == 0)
        GTEST_SKIP() << "this processor runs no hash's accelerated routine";
}

// ---- the summary ----

// One line per family entry, "family name ran" or "family name skipped (needs avx512f,...)",
// into the file LOCKVANE_PATHS_REPORT names (written whole, then renamed into place, since every
// test of the matrix may run in a process of its own).
class PathsReport : public ::testing::Environment {
public:
    void TearDown() override {
        const char* path = std::getenv("LOCKVANE_PATHS_REPORT");
        if (path == nullptr || *path == '\0')
            return;
        const TCpuFeatures native = NativeFeatures();
        const std::string tmp = std::string(path) + ".tmp" + std::to_string(getpid());
        {
            std::ofstream out(tmp);
            for (const TImplementationFamily& f : AllImplementationFamilies())
                for (size_t i = 0; i < f.Names.size(); ++i) {
                    const std::string lacking = FeaturesLacking(f.Usable[i], native);
                    out << f.Family << " " << f.Names[i]
                        << (lacking.empty() ? std::string(" ran") : " skipped (needs " + lacking + ")") << "\n";
                }
        }
        std::rename(tmp.c_str(), path);
    }
};

const auto* const kReport = ::testing::AddGlobalTestEnvironment(new PathsReport);

}  // namespace
