// SPDX-License-Identifier: GPL-3.0-or-later
// lockvane-cli with authenticated files: --format and --kdf, decrypt reading the file's own
// choices (and refusing a -c/-H that disagrees), info and its JSON, verify, the exit codes of a
// wrong passphrase and of damage, the memory limit, and many-file runs with .lkv names.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kCli = LOCKVANE_CLI_PATH;
const std::string kVectors = std::string(LOCKVANE_VECTOR_DIR) + "/authenticated/";

ProcessResult Cli(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions o;
    o.env = {"LANG=C.UTF-8"};
    return RunProcess(argv, o);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class AuthenticatedCli : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir.File("pw"), {'s', 'e', 'c', 'r', 'e', 't', '\n'});
        WriteFile(dir.File("bad"), {'w', 'r', 'o', 'n', 'g', '\n'});
        plain = RandomBytes(150000, 9);
        WriteFile(dir.File("plain"), plain);
    }
    TempDir dir;
    std::vector<uint8_t> plain;
};

}  // namespace

TEST_F(AuthenticatedCli, EncryptInfoVerifyAndDecryptWithoutNamingTheCipher) {
    auto r = Cli({"encrypt", "--format", "authenticated", "--kdf", "light", "-c", "serpent", "-H", "sha512", "-p",
                  dir.File("pw"), dir.File("plain"), dir.File("plain.lkv")});
    ASSERT_EQ(r.status, 0) << r.err;

    r = Cli({"info", dir.File("plain.lkv")});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* part : {"authenticated Lockvane file (format 2)", "Serpent", "SHA512",
                             "Argon2id, 64 MiB, 3 passes, 4 lanes (the light preset)", "64 MiB to open",
                             "150208 bytes = 112 header + 150000 data + 96 tags", "3 of up to 65536 bytes, the last 18928"})
        EXPECT_TRUE(Has(r.out, part)) << part << "\n" << r.out;
    r = Cli({"info", "--json", dir.File("plain.lkv")});
    ASSERT_EQ(r.status, 0);
    for (const char* part : {"\"format\": \"authenticated\"", "\"cipher\": \"Serpent\"", "\"hash\": \"SHA512\"",
                             "\"memory_kib\": 65536", "\"passes\": 3", "\"lanes\": 4", "\"preset\": \"light\"",
                             "\"file_size\": 150208", "\"plaintext_size\": 150000", "\"segments\": 3"})
        EXPECT_TRUE(Has(r.out, part)) << part << "\n" << r.out;

    r = Cli({"verify", "-p", dir.File("pw"), dir.File("plain.lkv")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "every segment verified (3 segments"));

    r = Cli({"decrypt", "-p", dir.File("pw"), dir.File("plain.lkv"), dir.File("back")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("back")), plain);
    EXPECT_TRUE(r.err.empty()) << r.err;  // no noise warning: the tags vouch for it
    // A -c/-H that agrees is accepted; one that disagrees says what the file records.
    r = Cli({"decrypt", "-c", "Serpent", "-p", dir.File("pw"), dir.File("plain.lkv"), dir.File("back2")});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Cli({"decrypt", "-H", "sha256", "-p", dir.File("pw"), dir.File("plain.lkv"), dir.File("back3")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "records Serpent and SHA512")) << r.err;
    EXPECT_FALSE(FileExists(dir.File("back3")));
}

TEST_F(AuthenticatedCli, WrongPassphraseAndDamageExitOneAndWriteNothing) {
    auto r = Cli({"decrypt", "-p", dir.File("bad"), kVectors + "rijndael-sha256-65537.lv2", dir.File("out")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "wrong passphrase (or a damaged header)")) << r.err;
    r = Cli({"verify", "-p", dir.File("bad"), kVectors + "rijndael-sha256-65537.lv2"});
    EXPECT_EQ(r.status, 1);
    WriteFile(dir.File("nfc"), ReadFile(kVectors + "pw-nfc.txt"));
    r = Cli({"decrypt", "-p", dir.File("nfc"), kVectors + "bad-flipped-in-first-segment.lv2", dir.File("out")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "damaged at byte 112")) << r.err;
    r = Cli({"verify", "-p", dir.File("nfc"), kVectors + "bad-cut-at-segment-boundary.lv2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "damaged or cut short")) << r.err;
    // Refused from the header, before a passphrase is even read (none is given here: the
    // terminal is not asked).
    r = Cli({"decrypt", kVectors + "bad-memory-64-gib.lv2", dir.File("out")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "needs 65536 MiB of memory to open")) << r.err;
    r = Cli({"info", kVectors + "bad-version-3.lv2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "newer version of Lockvane (format 3)")) << r.err;
    EXPECT_FALSE(FileExists(dir.File("out")));
    // The limit can be lowered below what a file needs, and raised again.
    r = Cli({"decrypt", "--memory-limit", "8", "-p", dir.File("nfc"), kVectors + "serpent-sha256-1.lv2",
             dir.File("out")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "needs 16 MiB of memory to open; this machine allows 8 MiB")) << r.err;
    r = Cli({"decrypt", "--memory-limit", "16", "-p", dir.File("nfc"), kVectors + "serpent-sha256-1.lv2",
             dir.File("out")});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(AuthenticatedCli, UsageErrorsExitTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"encrypt", "--format", "modern", "-p", dir.File("pw"), dir.File("plain"), dir.File("x")},
        {"encrypt", "--format", "authenticated", "-c", "3des", "-p", dir.File("pw"), dir.File("plain"), dir.File("x")},
        {"encrypt", "--format", "authenticated", "-H", "md5", "-p", dir.File("pw"), dir.File("plain"), dir.File("x")},
        {"encrypt", "--kdf", "light", "-p", dir.File("pw"), dir.File("plain"), dir.File("x")},
        {"encrypt", "--format", "authenticated", "--kdf", "huge", "-p", dir.File("pw"), dir.File("plain"),
         dir.File("x")},
        {"decrypt", "--format", "authenticated", "-p", dir.File("pw"), dir.File("plain"), dir.File("x")},
        {"decrypt", "--memory-limit", "lots", "-p", dir.File("pw"), dir.File("plain"), dir.File("x")},
        {"info"},
        {"info", "a", "b"},
        {"verify"},
    };
    for (const auto& args : cases) {
        const auto r = Cli(args);
        EXPECT_EQ(r.status, 2) << args[0] << " " << args[1] << ": " << r.err;
    }
    EXPECT_FALSE(FileExists(dir.File("x")));
    const auto r = Cli({"encrypt", "--format", "authenticated", "-c", "rc4", "-p", dir.File("pw"), dir.File("plain"),
                        dir.File("x")});
    EXPECT_TRUE(Has(r.err, "allows only Rijndael, Serpent or Twofish with SHA256 or SHA512")) << r.err;
}

TEST_F(AuthenticatedCli, InfoOnALegacyFileSaysSoAndPointsToIdentify) {
    auto r = Cli({"encrypt", "-p", dir.File("pw"), dir.File("plain"), dir.File("legacy.enc")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Cli({"info", dir.File("legacy.enc")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Has(r.out, "legacy Lockvane file")) << r.out;
    EXPECT_TRUE(Has(r.out, "identify")) << r.out;
    r = Cli({"info", "--json", dir.File("legacy.enc")});
    EXPECT_TRUE(Has(r.out, "\"format\": \"legacy-or-foreign\"")) << r.out;
    r = Cli({"verify", "-p", dir.File("pw"), dir.File("legacy.enc")});
    EXPECT_EQ(r.status, 1);
    // The legacy default still decrypts it: the format is read from the file. (The plaintext is
    // random bytes, which a legacy decryption writes only with --anyway.)
    r = Cli({"decrypt", "--anyway", "-p", dir.File("pw"), dir.File("legacy.enc"), dir.File("back")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("back")), plain);
}

TEST_F(AuthenticatedCli, ManyFilesGetLkvNamesAndComeBackUnderTheirOwn) {
    const std::string a = dir.File("a.txt"), b = dir.File("b.pdf");
    WriteFile(a, RandomBytes(10, 1));
    WriteFile(b, RandomBytes(70000, 2));
    auto r = Cli({"encrypt", "--format", "authenticated", "--kdf", "light", "-p", dir.File("pw"), a, b,
                  dir.File("plain")});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"a.txt.lkv", "b.pdf.lkv", "plain.lkv"})
        EXPECT_TRUE(FileExists(dir.File(name))) << name;
    std::filesystem::create_directory(dir.File("out"));
    r = Cli({"decrypt", "-p", dir.File("pw"), "-t", dir.File("out"), dir.File("a.txt.lkv"), dir.File("b.pdf.lkv"),
             dir.File("plain.lkv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("out/a.txt")), ReadFile(a));
    EXPECT_EQ(ReadFile(dir.File("out/b.pdf")), ReadFile(b));
    EXPECT_EQ(ReadFile(dir.File("out/plain")), plain);
}
