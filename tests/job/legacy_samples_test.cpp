// SPDX-License-Identifier: GPL-3.0-or-later
// What decides the key and the layout of every legacy file, pinned: each cipher's id, list name,
// largest key and block size, each hash's id and digest size, and from them the header size and
// the key size of every pair. And the committed samples in tests/legacy/, made without our code
// by tests/gen/make_legacy_samples.py: each decrypts with the job to its plaintext, and the job
// encrypts that plaintext, given the sample's salt and IV, into the sample byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "crypto/registry.h"
#include "job/FileJob.h"
#include "platform/Random.h"
#include "tests/support/temp_dir.h"

namespace {

struct CipherFacts {
    const char* name;
    int32_t id;
    int32_t maxKeyBits;
    int32_t blockBits;  // 0: stream cipher
};

struct HashFacts {
    const char* name;
    int32_t id;
    int32_t digestBits;
};

// In the window's order. A change to any of these numbers changes the files already made.
const CipherFacts kCiphers[] = {
    {"3DES", 24, 192, 64},    {"Blowfish", 5, 448, 64},  {"Cast128", 7, 128, 64},  {"DES", 23, 64, 64},
    {"Ice", 20, 64, 64},      {"Ice2", 22, 128, 64},     {"RC2", 1, 1024, 64},     {"RC4", 19, 2048, 0},
    {"Rijndael", 9, 256, 128}, {"Serpent", 26, 256, 128}, {"Tea", 25, 128, 64},     {"Thin Ice", 21, 64, 64},
    {"Twofish", 6, 256, 128},
};

const HashFacts kHashes[] = {
    {"Haval (256bit, 5 passes)", 14, 256},
    {"MD4", 17, 128},
    {"MD5", 16, 128},
    {"RipeMD-128", 27, 128},
    {"RipeMD-160", 10, 160},
    {"SHA1", 2, 160},
    {"SHA256", 28, 256},
    {"SHA384", 29, 384},
    {"SHA512", 30, 512},
    {"Tiger", 18, 192},
};

TEST(LegacyFormat, EveryCipherAndHashIsWhatTheFilesAlreadyMadeNeed) {
    const auto& ciphers = CipherClasses();
    ASSERT_EQ(ciphers.size(), std::size(kCiphers));
    for (size_t i = 0; i < ciphers.size(); ++i) {
        const CipherFacts& f = kCiphers[i];
        SCOPED_TRACE(f.name);
        EXPECT_EQ(ciphers[i].GetAlgorithm(), f.name);
        EXPECT_EQ(ciphers[i].GetId(), f.id);
        EXPECT_EQ(ciphers[i].GetMaxKeySize(), f.maxKeyBits);
        EXPECT_EQ(ciphers[i].GetBlockSize(), f.blockBits);
        EXPECT_EQ(ciphers[i].IsBlockCipher(), f.blockBits != 0);
    }
    const auto& hashes = HashClasses();
    ASSERT_EQ(hashes.size(), std::size(kHashes));
    for (size_t i = 0; i < hashes.size(); ++i) {
        const HashFacts& f = kHashes[i];
        SCOPED_TRACE(f.name);
        EXPECT_EQ(hashes[i].GetAlgorithm(), f.name);
        EXPECT_EQ(hashes[i].GetId(), f.id);
        EXPECT_EQ(hashes[i].GetHashSize(), f.digestBits);
    }
}

// The instances the job is handed say the same, and the job's header and key sizes follow.
TEST(LegacyFormat, HeaderAndKeySizeOfEveryPair) {
    for (const CipherFacts& c : kCiphers) {
        const TDCP_cipherclass* cipherClass = FindCipherClass(c.name);
        ASSERT_NE(cipherClass, nullptr) << c.name;
        std::unique_ptr<TDCP_cipher> cipher(cipherClass->Create());
        EXPECT_EQ(HeaderSize(*cipher), 8u + static_cast<uint32_t>(c.blockBits / 8)) << c.name;
        for (const HashFacts& h : kHashes) {
            const TDCP_hashclass* hashClass = FindHashClass(h.name);
            ASSERT_NE(hashClass, nullptr) << h.name;
            std::unique_ptr<TDCP_hash> hash(hashClass->Create());
            EXPECT_EQ(JobKeyBits(*cipher, *hash), static_cast<uint32_t>(std::min(c.maxKeyBits, h.digestBits)))
                << c.name << " with " << h.name;
        }
    }
}

struct Sample {
    std::string name, cipher, hash, passphrase;
};

std::string SamplePath(const std::string& file) { return std::string(LOCKVANE_LEGACY_SAMPLE_DIR) + "/" + file; }

std::vector<Sample> Samples() {
    std::vector<Sample> samples;
    std::ifstream in(SamplePath("samples.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        if (fields.size() != 4)
            ADD_FAILURE() << "samples.txt: not four fields: " << line;
        else
            samples.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return samples;
}

void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class LegacySamples : public ::testing::TestWithParam<Sample> {
protected:
    void SetUp() override {
        const TDCP_cipherclass* c = FindCipherClass(GetParam().cipher);
        const TDCP_hashclass* h = FindHashClass(GetParam().hash);
        ASSERT_NE(c, nullptr) << GetParam().cipher;
        ASSERT_NE(h, nullptr) << GetParam().hash;
        cipher.reset(c->Create());
        hash.reset(h->Create());
        encrypted = ReadFile(SamplePath(GetParam().name + ".enc"));
        plain = ReadFile(SamplePath(GetParam().name + ".plain"));
        ASSERT_EQ(encrypted.size(), HeaderSize(*cipher) + plain.size());
    }

    TFileJobParams Params(bool encrypt, const std::string& input, const std::string& output) const {
        TFileJobParams p;
        p.ModeEncrypt = encrypt;
        p.InputFile = input;
        p.OutputFile = output;
        p.Passphrase = Utf16(GetParam().passphrase);
        p.CodePage = "UTF-8";
        return p;
    }

    TempDir dir;
    std::unique_ptr<TDCP_cipher> cipher;
    std::unique_ptr<TDCP_hash> hash;
    std::vector<uint8_t> encrypted, plain;
};

TEST_P(LegacySamples, DecryptsToItsPlaintext) {
    ASSERT_EQ(RunFileJob(Params(false, SamplePath(GetParam().name + ".enc"), dir.File("out")), *cipher, *hash),
              TJobOutcome::Completed);
    EXPECT_EQ(ReadFile(dir.File("out")), plain);
}

TEST_P(LegacySamples, EncryptingItsPlaintextWithItsSaltAndIvGivesItBack) {
    // The job draws the salt, then the IV: hand it the sample's header bytes in that order.
    size_t next = 0;
    const std::vector<uint8_t> header(encrypted.begin(), encrypted.begin() + HeaderSize(*cipher));
    SetRandomSourceForTesting([&](void* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            static_cast<uint8_t*>(p)[i] = next < header.size() ? header[next++] : 0xA5;
    });
    const auto outcome = RunFileJob(Params(true, SamplePath(GetParam().name + ".plain"), dir.File("out")), *cipher, *hash);
    SetRandomSourceForTesting({});
    ASSERT_EQ(outcome, TJobOutcome::Completed);
    EXPECT_EQ(next, header.size());
    EXPECT_EQ(ReadFile(dir.File("out")), encrypted);
}

INSTANTIATE_TEST_SUITE_P(Committed, LegacySamples, ::testing::ValuesIn(Samples()), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

}  // namespace
