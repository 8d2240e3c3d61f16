// SPDX-License-Identifier: GPL-3.0-or-later
// The authenticated format through the file job: round trips for every allowed pair at sizes
// around the segment boundaries, the mutation table (every header field flipped, the file cut at
// and between every boundary, bytes appended, segments swapped, dropped and repeated) with the
// rows that must be refused before any key stretching, standard input one byte per write, the
// passphrase in NFC, one derivation for a run, and the choices the format refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "crypto/blockciphers/serpent.h"
#include "crypto/blockciphers/twofish.h"
#include "crypto/hashes/md5.h"
#include "crypto/hashes/sha512.h"
#include "crypto/blockciphers/des.h"
#include "job/FileNames.h"
#include "job/Passphrase.h"
#include "tests/job/authenticated_support.h"

using namespace authtest;

namespace {

constexpr size_t kSeg = auth::kSegmentPlain;
constexpr size_t kStored = auth::kSegmentStored;
constexpr size_t kHdr = auth::kHeaderSize;

// A three-segment file of our own (Twofish, SHA512, cheap settings) and its plaintext.
struct Sample {
    TempDir dir;
    std::vector<uint8_t> plain = RandomBytes(2 * kSeg + 1, 11);
    std::vector<uint8_t> file;
    Sample() {
        WriteFile(dir.File("plain"), plain);
        TDCP_twofish cipher;
        TDCP_sha512 hash;
        const Outcome o = Encrypt(dir.File("plain"), dir.File("file.lkv"), u"sample pass", cipher, hash);
        if (!o.ok)
            throw std::runtime_error(o.message);
        file = ReadFile(dir.File("file.lkv"));
    }
};

Sample& TheSample() {
    static Sample s;
    return s;
}

Outcome DecryptBytes(const std::vector<uint8_t>& bytes, const std::u16string& pass = u"sample pass") {
    TempDir dir;
    WriteFile(dir.File("in"), bytes);
    Outcome o = Decrypt(dir.File("in"), dir.File("out"), pass);
    if (!o.ok && Listing(dir.Path()) != std::vector<std::string>{"in"})
        ADD_FAILURE() << "a refused file left something behind";
    return o;
}

}  // namespace

TEST(AuthenticatedJob, EveryPairRoundTripsAtSizesAroundTheSegmentBoundaries) {
    const size_t sizes[] = {0, 1, 15, 16, 17, kSeg - 1, kSeg, kSeg + 1, 2 * kSeg, 3 * kSeg + 4097};
    for (const uint8_t c : {1, 2, 3}) {
        for (const uint8_t h : {1, 2}) {
            std::unique_ptr<TDCP_cipher> cipher(auth::CipherForId(c)->Create());
            std::unique_ptr<TDCP_hash> hash(auth::HashForId(h)->Create());
            for (const size_t n : sizes) {
                SCOPED_TRACE(cipher->Algorithm() + "/" + hash->Algorithm() + " " + std::to_string(n));
                TempDir dir;
                const std::vector<uint8_t> plain = RandomBytes(n, static_cast<uint32_t>(n + c * 7 + h));
                WriteFile(dir.File("p"), plain);
                ASSERT_TRUE(Encrypt(dir.File("p"), dir.File("e"), u"pw", *cipher, *hash).ok);
                const std::vector<uint8_t> file = ReadFile(dir.File("e"));
                const size_t segments = n == 0 ? 1 : (n + kSeg - 1) / kSeg;
                EXPECT_EQ(file.size(), kHdr + n + 32 * segments);
                EXPECT_EQ(file[9], c);
                EXPECT_EQ(file[10], h);
                const Outcome d = Decrypt(dir.File("e"), dir.File("d"), u"pw");
                ASSERT_TRUE(d.ok) << d.message;
                EXPECT_EQ(ReadFile(dir.File("d")), plain);
            }
        }
    }
}

// Flipping the top bit of each header byte: the verdict of the field it lands in, and whether the
// reader got as far as stretching the passphrase.
TEST(AuthenticatedJob, EveryHeaderByteFlippedGivesItsFieldsVerdict) {
    struct Field {
        size_t from, to;  // bytes [from, to)
        const char* verdict;
        bool derives;
    };
    const Field fields[] = {
        {8, 9, "newer-version", false},      // 2 -> 130
        {9, 13, "unsupported", false},       // cipher, hash, passphrase form, key stretching
        {13, 14, "damaged-header", false},   // lanes 1 -> 129
        {14, 16, "unsupported", false},      // segment exponent, flags
        {16, 18, "too-much-memory", false},  // m grows by 2 TiB or 8 GiB
        {18, 20, "wrong-passphrase", true},  // m 16 MiB -> 48 MiB or 16.1 MiB: valid, another key
        {20, 24, "damaged-header", false},   // t above 64
        {24, 40, "wrong-passphrase", true},  // Argon2 salt
        {40, 72, "wrong-passphrase", true},  // key check
        {72, 73, "unsupported", false},      // stream header length
        {73, 112, "damaged", true},          // stream salt and nonce prefix: other keys, other IVs
    };
    const std::vector<uint8_t>& file = TheSample().file;
    size_t covered = 8;
    for (const Field& f : fields) {
        ASSERT_EQ(f.from, covered);
        covered = f.to;
        for (size_t at = f.from; at < f.to; ++at) {
            SCOPED_TRACE("byte " + std::to_string(at));
            std::vector<uint8_t> bad = file;
            bad[at] ^= 0x80;
            const Outcome o = DecryptBytes(bad);
            EXPECT_EQ(VerdictOf(o), f.verdict) << o.message;
            EXPECT_EQ(o.derivations, f.derives ? 1u : 0u);
        }
    }
    EXPECT_EQ(covered, kHdr);
    // A flipped magic is no longer this format: the job reads it as a legacy file (noise out), and
    // no key is stretched.
    for (size_t at = 0; at < 8; ++at) {
        std::vector<uint8_t> bad = file;
        bad[at] ^= 0x80;
        EXPECT_FALSE(auth::DescribeFile(bad.data(), bad.size(), static_cast<int64_t>(bad.size())));
        const Outcome o = DecryptBytes(bad);
        EXPECT_TRUE(o.ok);
        EXPECT_EQ(o.derivations, 0u);
    }
}

TEST(AuthenticatedJob, CutsAtAndBetweenEveryBoundaryAreRefused) {
    const std::vector<uint8_t>& file = TheSample().file;
    ASSERT_EQ(file.size(), kHdr + 2 * kStored + 1 + 32);
    struct Cut {
        size_t length;
        const char* verdict;
        bool derives;
    };
    const Cut cuts[] = {
        {0, "legacy", false},  // nothing left of the magic
        {7, "legacy", false},
        {8, "cut-short", false},
        {40, "cut-short", false},
        {71, "cut-short", false},
        {72, "cut-short", false},
        {111, "cut-short", false},
        {kHdr, "cut-short", false},
        {kHdr + 31, "cut-short", false},
        {kHdr + 32, "damaged", true},          // read as an empty last segment
        {kHdr + 1000, "damaged", true},        // inside the first segment
        {kHdr + kSeg, "damaged", true},        // the first segment without its tag
        {kHdr + kSeg + 16, "damaged", true},   // inside the first tag
        {kHdr + kStored, "damaged", true},     // at the first boundary: the first segment is not last
        {kHdr + kStored + 10, "cut-short", true},
        {kHdr + kStored + 32, "damaged", true},
        {kHdr + 2 * kStored - 1, "damaged", true},
        {kHdr + 2 * kStored, "damaged", true},  // at the second boundary
        {kHdr + 2 * kStored + 1, "cut-short", true},
        {kHdr + 2 * kStored + 32, "damaged", true},  // the last tag without the last byte
        {file.size() - 1, "damaged", true},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE("cut to " + std::to_string(c.length));
        const std::vector<uint8_t> bad(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(c.length));
        const Outcome o = DecryptBytes(bad);
        if (std::string(c.verdict) == "legacy") {
            EXPECT_FALSE(auth::DescribeFile(bad.data(), bad.size(), static_cast<int64_t>(bad.size())));
        } else {
            EXPECT_EQ(VerdictOf(o), c.verdict) << o.message;
        }
        EXPECT_EQ(o.derivations, c.derives ? 1u : 0u);
    }
}

TEST(AuthenticatedJob, AppendedSwappedDroppedAndRepeatedSegmentsAreRefused) {
    const std::vector<uint8_t>& file = TheSample().file;
    auto segment = [&](size_t i) {
        const size_t from = kHdr + i * kStored;
        return std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(from),
                                    file.begin() + static_cast<std::ptrdiff_t>(std::min(from + kStored, file.size())));
    };
    const std::vector<uint8_t> header(file.begin(), file.begin() + kHdr);
    auto join = [&](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out = header;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    std::vector<uint8_t> plusByte = file;
    plusByte.push_back(0);
    std::vector<uint8_t> plusSegment = file;
    const std::vector<uint8_t> s0 = segment(0), s1 = segment(1), s2 = segment(2);
    plusSegment.insert(plusSegment.end(), s0.begin(), s0.end());
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    const Row rows[] = {
        {"one byte appended", plusByte, "damaged or cut short"},
        // The short last segment and the appended one are read as one full piece that is not last.
        {"a segment appended", plusSegment, "damaged at byte " + std::to_string(kHdr + 2 * kStored)},
        {"first two swapped", join({s1, s0, s2}), "damaged at byte 112"},
        {"middle dropped", join({s0, s2}), "damaged or cut short"},
        {"last dropped", join({s0, s1}), "damaged or cut short"},
        {"first repeated", join({s0, s0, s1, s2}), "damaged at byte " + std::to_string(kHdr + kStored)},
        {"last repeated", join({s0, s1, s2, s2}), "damaged or cut short"},
        {"last moved to the front", join({s2, s0, s1}), "damaged at byte 112"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Outcome o = DecryptBytes(r.bytes);
        EXPECT_EQ(VerdictOf(o), "damaged") << o.message;
        EXPECT_NE(o.message.find(r.message), std::string::npos) << o.message;
        EXPECT_EQ(o.derivations, 1u);
    }
    // The unchanged file, for contrast.
    const Outcome good = DecryptBytes(file);
    EXPECT_TRUE(good.ok) << good.message;
}

TEST(AuthenticatedJob, AnArgonMemoryAboveTheLimitIsRefusedUnlessTheLimitIsRaised) {
    TempDir dir;
    const std::string in = dir.File("in");
    WriteFile(in, TheSample().file);
    const Outcome refused = Decrypt(in, dir.File("out"), u"sample pass", 8 * 1024);
    EXPECT_EQ(VerdictOf(refused), "too-much-memory");
    EXPECT_NE(refused.message.find("needs 16 MiB of memory to open; this machine allows 8 MiB"), std::string::npos)
        << refused.message;
    EXPECT_EQ(refused.derivations, 0u);
    EXPECT_TRUE(Decrypt(in, dir.File("out"), u"sample pass", 16 * 1024).ok);
}

// Standard input that arrives one byte per write: the segments, the last one and a failure must
// come out the same as from a file.
TEST(AuthenticatedJob, StandardInputOneBytePerWrite) {
    auto run = [](const std::vector<uint8_t>& bytes, bool encrypt, std::vector<uint8_t>& out) {
        int in[2], res[2];
        if (::pipe(in) != 0 || ::pipe(res) != 0)
            throw std::runtime_error("pipe");
        std::thread writer([&] {
            for (const uint8_t b : bytes)
                if (::write(in[1], &b, 1) != 1)
                    break;
            ::close(in[1]);
        });
        std::thread reader([&] {
            uint8_t buf[65536];
            for (ssize_t n; (n = ::read(res[0], buf, sizeof buf)) > 0;)
                out.insert(out.end(), buf, buf + n);
        });
        TFileJobParams p;
        p.ModeEncrypt = encrypt;
        p.Format = TFileFormat::Authenticated;
        p.KeyStretching = CheapArgon2();
        p.InputFd = in[0];
        p.InputFile = "standard input";
        p.OutputFd = res[1];
        p.OutputFile = "standard output";
        p.Passphrase = u"sample pass";
        TDCP_twofish cipher;
        TDCP_sha512 hash;
        Outcome o = RunJob(std::move(p), cipher, hash);
        ::close(res[1]);
        writer.join();
        reader.join();
        ::close(in[0]);
        ::close(res[0]);
        return o;
    };
    const Sample& s = TheSample();
    std::vector<uint8_t> plain;
    ASSERT_TRUE(run(s.file, false, plain).ok);
    EXPECT_EQ(plain, s.plain);

    std::vector<uint8_t> file, back;
    ASSERT_TRUE(run(s.plain, true, file).ok);
    ASSERT_EQ(file.size(), s.file.size());
    ASSERT_TRUE(run(file, false, back).ok);
    EXPECT_EQ(back, s.plain);

    // Cut at the second boundary: the two verified segments are released, then the failure.
    std::vector<uint8_t> cut(s.file.begin(), s.file.begin() + static_cast<std::ptrdiff_t>(kHdr + 2 * kStored));
    std::vector<uint8_t> partial;
    const Outcome o = run(cut, false, partial);
    EXPECT_EQ(VerdictOf(o), "damaged") << o.message;
    EXPECT_EQ(partial.size(), kSeg);  // the first segment verified; the second failed as the last
    EXPECT_TRUE(std::equal(partial.begin(), partial.end(), s.plain.begin()));
    // Short of the header and one tag.
    std::vector<uint8_t> none;
    EXPECT_EQ(VerdictOf(run(std::vector<uint8_t>(s.file.begin(), s.file.begin() + 143), false, none)), "cut-short");
    EXPECT_TRUE(none.empty());
}

TEST(AuthenticatedJob, ComposedAndDecomposedPassphrasesAreTheSameKeyAndBadTextIsRefused) {
    TempDir dir;
    WriteFile(dir.File("p"), RandomBytes(100, 4));
    TDCP_serpent cipher;
    TDCP_sha256 hash;
    const std::u16string composed = u"Gr\u00fc\u00dfe caf\u00e9", decomposed = u"Gru\u0308\u00dfe cafe\u0301";
    ASSERT_TRUE(Encrypt(dir.File("p"), dir.File("e"), decomposed, cipher, hash).ok);
    EXPECT_TRUE(Decrypt(dir.File("e"), dir.File("d"), composed).ok);
    EXPECT_EQ(ReadFile(dir.File("d")), ReadFile(dir.File("p")));

    const TKeyBytes a = NormalizedPassphrase(composed), b = NormalizedPassphrase(decomposed);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.Data()), a.Size()), "Gr\xc3\xbc\xc3\x9f" "e caf\xc3\xa9");
    const std::u16string lone = u"x\xd800y";
    EXPECT_THROW(NormalizedPassphrase(lone), EFileJob);
    EXPECT_THROW(NormalizedPassphrase(u""), EFileJob);
    for (const std::string& bad : {std::string("\xc0\xaf"), std::string("\xed\xa0\x80"), std::string("a\xff")})
        EXPECT_THROW(NormalizedPassphraseUtf8(bad.data(), bad.size()), EFileJob);
    const Outcome empty = Encrypt(dir.File("p"), dir.File("e2"), u"", cipher, hash);
    EXPECT_EQ(empty.cause, TJobFailure::Passphrase);
    EXPECT_FALSE(FileExists(dir.File("e2")));
}

TEST(AuthenticatedJob, TheFormatAllowsExactlyThreeCiphersAndTwoHashes) {
    std::vector<std::string> ciphers, hashes;
    for (const TDCP_cipherclass& c : CipherClasses())
        if (auth::Allows(c))
            ciphers.push_back(c.GetAlgorithm());
    for (const TDCP_hashclass& h : HashClasses())
        if (auth::Allows(h))
            hashes.push_back(h.GetAlgorithm());
    EXPECT_EQ(ciphers, (std::vector<std::string>{"Rijndael", "Serpent", "Twofish"}));
    EXPECT_EQ(hashes, (std::vector<std::string>{"SHA256", "SHA512"}));
    // The ids the file records, both ways.
    for (uint8_t id = 0; id < 6; ++id) {
        const TDCP_cipherclass* c = auth::CipherForId(id);
        EXPECT_EQ(c != nullptr, id >= 1 && id <= 3);
        if (c) {
            EXPECT_EQ(auth::IdOfCipher(c->GetId()), id);
        }
        const TDCP_hashclass* h = auth::HashForId(id);
        EXPECT_EQ(h != nullptr, id >= 1 && id <= 2);
        if (h) {
            EXPECT_EQ(auth::IdOfHash(h->GetId()), id);
        }
    }
}

TEST(AuthenticatedJob, ChoicesTheFormatDoesNotAllowAreRefusedBeforeAnythingIsMade) {
    TempDir dir;
    WriteFile(dir.File("p"), RandomBytes(10, 5));
    TDCP_des des;
    TDCP_sha256 sha256;
    TDCP_rijndael rijndael;
    TDCP_md5 md5;
    for (auto [c, h] : {std::pair<TDCP_cipher*, TDCP_hash*>{&des, &sha256}, {&rijndael, &md5}}) {
        const Outcome o = Encrypt(dir.File("p"), dir.File("e"), u"pw", *c, *h);
        EXPECT_FALSE(o.ok);
        EXPECT_NE(o.message.find("Rijndael, Serpent or Twofish with SHA256 or SHA512"), std::string::npos) << o.message;
        EXPECT_EQ(o.derivations, 0u);
        EXPECT_FALSE(FileExists(dir.File("e")));
    }
}

TEST(AuthenticatedJob, ARunSharesOneDerivationAndEachFileStillHasItsOwnKeys) {
    TempDir dir;
    WriteFile(dir.File("p"), RandomBytes(1000, 6));
    auto cache = std::make_shared<TKeyStretchCache>();
    TDCP_rijndael cipher;
    TDCP_sha256 hash;
    const uint64_t before = Argon2DerivationCount();
    for (const char* name : {"a", "b", "c"}) {
        TFileJobParams p;
        p.Format = TFileFormat::Authenticated;
        p.KeyStretching = CheapArgon2();
        p.InputFile = dir.File("p");
        p.OutputFile = dir.File(name);
        p.Passphrase = u"pw";
        p.KeyCache = cache;
        ASSERT_EQ(RunFileJob(std::move(p), cipher, hash), TJobOutcome::Completed);
    }
    EXPECT_EQ(Argon2DerivationCount() - before, 1u);
    const std::vector<uint8_t> a = ReadFile(dir.File("a")), b = ReadFile(dir.File("b"));
    // The same Argon2 salt and key check; other stream salts, nonces and so ciphertexts.
    EXPECT_TRUE(std::equal(a.begin() + 24, a.begin() + 72, b.begin() + 24));
    EXPECT_FALSE(std::equal(a.begin() + 73, a.end(), b.begin() + 73));
    // Reading them in one run derives once more, and a different passphrase is not served from it.
    const uint64_t mid = Argon2DerivationCount();
    for (const char* name : {"a", "b", "c"}) {
        TFileJobParams p;
        p.ModeEncrypt = false;
        p.InputFile = dir.File(name);
        p.OutputFile = dir.File(std::string(name) + ".out");
        p.Passphrase = u"pw";
        p.KeyCache = cache;
        ASSERT_EQ(RunFileJob(std::move(p), cipher, hash), TJobOutcome::Completed);
        EXPECT_EQ(ReadFile(dir.File(std::string(name) + ".out")), ReadFile(dir.File("p")));
    }
    EXPECT_EQ(Argon2DerivationCount() - mid, 0u);  // the writer's derivation serves the reader too
    TFileJobParams wrong;
    wrong.ModeEncrypt = false;
    wrong.InputFile = dir.File("a");
    wrong.OutputFile = dir.File("wrong.out");
    wrong.Passphrase = u"not pw";
    wrong.KeyCache = cache;
    EXPECT_EQ(VerdictOf(RunJob(std::move(wrong), cipher, hash)), "wrong-passphrase");
}

TEST(AuthenticatedJob, VerifyOnlyChecksEveryTagAndWritesNothing) {
    const Sample& s = TheSample();
    TempDir dir;
    auto verify = [&](const std::vector<uint8_t>& bytes) {
        WriteFile(dir.File("in"), bytes);
        TFileJobParams p;
        p.ModeEncrypt = false;
        p.VerifyOnly = true;
        p.InputFile = dir.File("in");
        p.Passphrase = u"sample pass";
        TDCP_rijndael cipher;
        TDCP_sha256 hash;
        return RunJob(std::move(p), cipher, hash);
    };
    EXPECT_TRUE(verify(s.file).ok);
    std::vector<uint8_t> bad = s.file;
    bad[bad.size() - 40] ^= 1;
    EXPECT_EQ(VerdictOf(verify(bad)), "damaged");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"in"});
}

TEST(AuthenticatedJob, ProposedNames) {
    struct Row {
        const char* input;
        bool encrypt;
        TFileFormat format;
        const char* proposed;
    };
    const Row rows[] = {
        {"report.pdf", true, TFileFormat::Authenticated, "report.pdf.lkv"},
        {"dir/report.pdf", true, TFileFormat::Legacy, "dir/report_Encrypted.pdf"},
        {"report.pdf.lkv", false, TFileFormat::Authenticated, "report.pdf"},
        {"dir/Report.LKV", false, TFileFormat::Legacy, "dir/Report"},
        {"dir/.lkv", false, TFileFormat::Legacy, "dir/.lkv_Decrypted"},
        {"report_Encrypted.pdf", false, TFileFormat::Legacy, "report_Encrypted_Decrypted.pdf"},
        {".lkv", false, TFileFormat::Legacy, ".lkv_Decrypted"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ProposedOutputName(r.input, r.encrypt, r.format), r.proposed) << r.input;
}
