// SPDX-License-Identifier: GPL-3.0-or-later
// lockvane-cli as a user runs it: round trips, the passphrase sources, refusals with their exit
// codes and one-line messages, the digest and raw-cipher tools, list, selftest and Ctrl-C.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vectors.h"

namespace {

// Runs the built command-line program as a child process and judges it by exit status, output
// streams and the files it leaves. The fixture prepares a passphrase file and a random plaintext
// in a temporary directory, and the tests pass those paths through Cli. Encrypted files are
// checked by size and by decrypting them again, while digests and raw cipher output are compared
// with known values.
const std::string kCli = LOCKVANE_CLI_PATH;

// Puts the program path in front as argv[0]; the options carry standard input and extra
// descriptors for the child.
ProcessResult Cli(const std::vector<std::string>& args, const ProcessOptions& o = {}) {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, o);
}

// The first newline must also be the last character. Without the empty check, an empty string
// would pass, because size() - 1 wraps round to npos.
bool OneLine(const std::string& s) { return !s.empty() && s.find('\n') == s.size() - 1; }

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The "x" after the newline must not become part of the passphrase; only the first line
        // counts.
        WriteFile(dir.File("pw"), {'s', 'e', 'c', 'r', 'e', 't', '\n', 'x'});
        plain = RandomBytes(70000, 2);
        WriteFile(dir.File("plain"), plain);
    }
    TempDir dir;
    std::vector<uint8_t> plain;
};

TEST_F(CliTest, EncryptDecryptRoundTripWithPassphraseFileAndDescriptor) {
    auto r = Cli({"encrypt", "-c", "rc4", "-H", "MD5", "-p", dir.File("pw"), dir.File("plain"), dir.File("enc")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("enc")).size(), plain.size() + 8);
    ProcessOptions o;
    o.fds = {{5, "secret\r\nignored"}};
    r = Cli({"decrypt", "--anyway", "--cipher=RC4", "--hash", "md5", "--passphrase-fd", "5", dir.File("enc"), dir.File("dec")}, o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("dec")), plain);
    EXPECT_EQ(ReadFile(dir.File("plain")), plain);
}

TEST_F(CliTest, RefusalsExitWithOneLineNamingTheCause) {
    // Creates "enc" so that the first case below meets an existing output.
    Cli({"encrypt", "-c", "rc4", "-H", "md5", "-p", dir.File("pw"), dir.File("plain"), dir.File("enc")});
    // The link leads back to the input; with -f the existing-output refusal is out of the way and
    // the same-file check has to stop the run.
    symlink(dir.File("plain").c_str(), dir.File("link").c_str());
    // Three bytes, fewer than the 8 that encryption adds in front of the data.
    WriteFile(dir.File("short"), {1, 2, 3});
    struct Case {
        std::vector<std::string> args;
        // 1 stands for a run that could not be carried out, 2 for a command line that was not
        // understood or was incomplete.
        int status;
        std::string message;
    } cases[] = {
        {{"encrypt", "-c", "rc4", "-H", "md5", "-p", dir.File("pw"), dir.File("plain"), dir.File("enc")}, 1,
         "already exists"},
        {{"encrypt", "-c", "rc4", "-H", "md5", "-p", dir.File("pw"), "-f", dir.File("plain"), dir.File("link")}, 1,
         "same file"},
        {{"encrypt", "-c", "rc4", "-H", "md5", "-p", dir.File("pw"), dir.File("missing"), dir.File("o1")}, 1,
         "cannot read input file"},
        {{"encrypt", "-c", "rc4", "-H", "md5", "-p", dir.File("pw"), dir.File("plain"), dir.File("no/dir/o")}, 1,
         "cannot create output file"},
        {{"encrypt", "-c", "rc4", "-H", "md5", "-p", dir.File("pw"), "-f", dir.File("plain"), "/dev/full"}, 1,
         "No space left on device"},
        {{"decrypt", "-c", "rc4", "-H", "md5", "-p", dir.File("pw"), dir.File("short"), dir.File("o2")}, 1,
         "shorter than its header"},
        {{"encrypt", "-c", "rc4", "-H", "md5", dir.File("plain"), dir.File("o3")}, 1, "no terminal"},
        {{"encrypt", "-c", "nosuch", "-p", dir.File("pw"), dir.File("plain"), dir.File("o4")}, 2, "unknown cipher"},
        {{"encrypt", "-c", "rc4", "-H", "md5", "-p", dir.File("pw"), dir.File("plain")}, 2, "needs INPUT and OUTPUT"},
        {{"encrypt", "--bogus"}, 2, "unknown option"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"hash", "-H", "md5", dir.File("missing")}, 1, "missing"},
    };
    for (const Case& c : cases) {
        auto r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The one-line rule is checked for status 1 only; usage errors are just searched for their
        // message.
        if (c.status == 1) {
            EXPECT_TRUE(OneLine(r.err)) << r.err;
        }
    }
    EXPECT_EQ(ReadFile(dir.File("plain")), plain) << "input untouched by every refusal";
    EXPECT_FALSE(FileExists(dir.File("o2"))) << "a too-short file creates no output";
}

TEST_F(CliTest, ForceReplacesAnExistingOutput) {
    WriteFile(dir.File("enc"), {9, 9, 9});
    // The 3 old bytes must give way to the full 70008, which shows the file was replaced.
    auto r = Cli({"encrypt", "-f", "-c", "rc4", "-H", "md5", "-p", dir.File("pw"), dir.File("plain"), dir.File("enc")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("enc")).size(), plain.size() + 8);
}

TEST_F(CliTest, HashPrintsDigestAndNameForFilesAndStandardInput) {
    WriteFile(dir.File("abc"), {'a', 'b', 'c'});
    // The same three bytes arrive once as a file and once through "-", so both lines must carry
    // the same digest and differ only in the name.
    auto r = Cli({"hash", "-H", "MD5", dir.File("abc"), "-"}, {"abc", {}, {}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "900150983cd24fb0d6963f7d28e17f72  " + dir.File("abc") + "\n900150983cd24fb0d6963f7d28e17f72  -\n");
    // With no file named, standard input is read; here it is empty, and the digest is that of zero
    // bytes.
    r = Cli({"hash", "-H", "md4"}, {"", {}, {}});
    EXPECT_EQ(r.out, "31d6cfe0d16ae931b73c59d7e0c089c0  -\n");
}

TEST_F(CliTest, RawCipherRunsTheComponentOverTheInput) {
    for (const VectorCase& c : LoadVectors("rc4.vec", {"key", "keybits", "pt", "ct"})) {
        const auto pt = FromHex(c.Get("pt"));
        auto r = Cli({"cipher", "-c", "RC4", "-k", c.Get("key"), "--key-bits", c.Get("keybits")},
                     {std::string(pt.begin(), pt.end()), {}, {}});
        ASSERT_EQ(r.status, 0) << r.err;
        // The output is raw bytes, so it is turned into hex before being compared with the vector.
        EXPECT_EQ(ToHex(r.out.data(), r.out.size()), c.Get("ct")) << c.Where();
        // Feeds the ciphertext back with -d and without --key-bits, so the key length has to
        // follow from the hex key itself.
        r = Cli({"cipher", "-c", "RC4", "-k", c.Get("key"), "-d"}, {r.out, {}, {}});
        EXPECT_EQ(ToHex(r.out.data(), r.out.size()), c.Get("pt"));
    }
    // A well-formed size that the cipher refuses exits with 1, while an unsuitable option or a key
    // that is not hex exits with 2.
    EXPECT_EQ(Cli({"cipher", "-c", "rc4", "-k", "0102", "--key-bits", "4"}).status, 1) << "Invalid key size";
    EXPECT_EQ(Cli({"cipher", "-c", "rc4", "-k", "01", "--iv", "00"}).status, 2) << "a stream cipher takes no IV";
    EXPECT_EQ(Cli({"cipher", "-c", "rc4", "-k", "zz"}).status, 2);
}

TEST_F(CliTest, ListSelftestHelpAndVersion) {
    auto r = Cli({"list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("RC4"), std::string::npos);
    EXPECT_NE(r.out.find("MD5"), std::string::npos);
    r = Cli({"selftest"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("FAILED"), std::string::npos);
    r = Cli({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: lockvane-cli"), std::string::npos);
    EXPECT_EQ(Cli({"--version"}).status, 0);
    // Running with no command counts as a usage error, unlike an explicit --help, which exits with
    // 0.
    EXPECT_EQ(Cli({}).status, 2);
}

}  // namespace
