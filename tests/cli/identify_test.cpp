// SPDX-License-Identifier: GPL-3.0-or-later
// lockvane-cli identify as a user runs it, and decrypt's refusal (or with --anyway, warning) when
// the head of what it decrypts looks like random bytes.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vectors.h"

namespace {

// The tests start the real binary as a child process and judge it by exit status, standard output
// and standard error. The fixture has the program itself encrypt a generated PDF-like document, so
// cipher, hash and passphrase of doc.enc are known before a test body runs. The tests then run
// identify on that file, or decrypt it with right and wrong parameters and compare the result with
// doc.pdf.
const std::string kCli = LOCKVANE_CLI_PATH;
const std::string kWarning = "warning: the decrypted data looks like random bytes; the passphrase, cipher or hash "
                             "may be wrong (lockvane-cli identify can look for the right pair)";

ProcessResult Cli(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv);
}

class IdentifyCli : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir.File("pw"), {'s', 'e', 'c', 'r', 'e', 't', '\n'});
        // Differs from the right passphrase only in the case of the last letter.
        WriteFile(dir.File("wrong"), {'s', 'e', 'c', 'r', 'e', 'T', '\n'});
        std::string doc = "%PDF-1.5\n";
        // The size is checked before each append, so the text ends just past the limit: 150
        // objects bring it to 5001 bytes.
        for (int i = 1; doc.size() < 5000; ++i)
            doc += std::to_string(i) + " 0 obj\n<< /Length 44 >>\nendobj\n";
        WriteFile(dir.File("doc.pdf"), std::vector<uint8_t>(doc.begin(), doc.end()));
        const ProcessResult r = Cli({"encrypt", "-c", "Thin Ice", "-H", "ripemd160", "-p", dir.File("pw"),
                                     dir.File("doc.pdf"), dir.File("doc.enc")});
        // A fatal failure here makes gtest skip the test body, so no test runs without doc.enc.
        ASSERT_EQ(r.status, 0) << r.err;
    }
    TempDir dir;
};

TEST_F(IdentifyCli, PrintsTheRightPairWithListNamesAndADescription) {
    const ProcessResult r = Cli({"identify", "-p", dir.File("pw"), dir.File("doc.enc")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // rfind with position 0 can match only at the start, which makes this a prefix check. The hash
    // was given as "ripemd160" and comes back under its list name.
    ASSERT_EQ(r.out.rfind("Thin Ice\tRipeMD-160\t", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("PDF"), std::string::npos) << r.out;
    // The first newline being the last character means exactly one line. Empty output would also
    // satisfy this, as both sides become npos, but the prefix check above has ruled it out.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one pair, one line: " << r.out;
}

TEST_F(IdentifyCli, WrongPassphrasePrintsNothingAndFails) {
    const ProcessResult r = Cli({"identify", "-p", dir.File("wrong"), dir.File("doc.enc")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("doc.enc"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST_F(IdentifyCli, ShortFileFindsNothingAndSaysItIsTooShort) {
    WriteFile(dir.File("tiny"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    const ProcessResult r = Cli({"identify", "-p", dir.File("pw"), dir.File("tiny")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("too short"), std::string::npos) << r.err;
}

TEST_F(IdentifyCli, UsageErrorsExitTwo) {
    // Status 2 is for a command line that cannot be run: no file, two files, '-' as the file, an
    // option identify does not take, an unknown code page.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"identify"}, {"identify", "-p", dir.File("pw"), "a", "b"},
          {"identify", "-p", dir.File("pw"), "-"}, {"identify", "-c", "RC4", dir.File("doc.enc")},
          {"identify", "--codepage", "NO-SUCH", "-p", dir.File("pw"), dir.File("doc.enc")}}) {
        const ProcessResult r = Cli(args);
        EXPECT_EQ(r.status, 2) << args.back() << ": " << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A well-formed command whose file is missing fails with 1, not 2.
    EXPECT_EQ(Cli({"identify", "-p", dir.File("pw"), dir.File("missing")}).status, 1);
}

// A decryption whose head looks like random bytes is a failure that writes nothing, for one file,
// for many files and for standard output; --anyway writes it with a warning.
TEST_F(IdentifyCli, ADecryptionThatLooksLikeNoiseFailsAndWritesNothingUnlessAnyway) {
    const std::vector<std::string> pair = {"-c", "thinice", "-H", "RipeMD-160"};
    const std::vector<std::string> wrongCipher = {"-c", "Ice", "-H", "RipeMD-160"};
    const std::vector<uint8_t> pdf = ReadFile(dir.File("doc.pdf"));
    const std::vector<uint8_t> kept = {'k', 'e', 'p', 't'};
    auto decrypt = [&](const std::string& pw, const std::vector<std::string>& algs, std::vector<std::string> files,
                       bool anyway, const std::string& stdinData = "") {
        std::vector<std::string> argv = {kCli, "decrypt", "-f", "-p", dir.File(pw)};
        if (anyway)
            argv.push_back("--anyway");
        argv.insert(argv.end(), algs.begin(), algs.end());
        argv.insert(argv.end(), files.begin(), files.end());
        ProcessOptions o;
        o.input = stdinData;
        return RunProcess(argv, o);
    };
    const std::vector<uint8_t> enc = ReadFile(dir.File("doc.enc"));
    const std::string encText(enc.begin(), enc.end());

    ProcessResult r = decrypt("pw", pair, {dir.File("doc.enc"), dir.File("right")}, false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dir.File("right")), pdf);

    struct Case {
        const char* name;
        std::string pw;
        std::vector<std::string> algs;
    } wrong[] = {{"wrong passphrase", "wrong", pair}, {"wrong cipher", "pw", wrongCipher}};
    for (const Case& c : wrong) {
        SCOPED_TRACE(c.name);
        // One file: an existing target keeps its content, a new one is not created.
        WriteFile(dir.File("existing"), kept);
        for (const std::string out : {"existing", "new"}) {
            r = decrypt(c.pw, c.algs, {dir.File("doc.enc"), dir.File(out)}, false);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("lockvane-cli identify"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
        }
        EXPECT_EQ(ReadFile(dir.File("existing")), kept);
        EXPECT_FALSE(FileExists(dir.File("new")));
        // Standard output, from a file and from standard input: not one byte goes out.
        r = decrypt(c.pw, c.algs, {dir.File("doc.enc"), "-"}, false);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "");
        r = decrypt(c.pw, c.algs, {"-", "-"}, false, encText);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("lockvane-cli identify"), std::string::npos) << r.err;
        // Many files: each one fails, the outputs that were there stay.
        WriteFile(dir.File("a.enc"), enc);
        WriteFile(dir.File("b.enc"), enc);
        WriteFile(dir.File("a_Decrypted.enc"), kept);
        r = decrypt(c.pw, c.algs, {"-t", dir.Path(), dir.File("a.enc"), dir.File("b.enc")}, false);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("0 files decrypted, 2 failed"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir.File("a_Decrypted.enc")), kept);
        EXPECT_FALSE(FileExists(dir.File("b_Decrypted.enc")));

        // --anyway writes it, with a warning where there is one file.
        r = decrypt(c.pw, c.algs, {dir.File("doc.enc"), dir.File("existing")}, true);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(kWarning), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir.File("existing")).size(), pdf.size());
        r = decrypt(c.pw, c.algs, {"-", "-"}, true, encText);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.size(), pdf.size());
        r = decrypt(c.pw, c.algs, {"-t", dir.Path(), dir.File("a.enc"), dir.File("b.enc")}, true);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(dir.File("b_Decrypted.enc")).size(), pdf.size());
        for (const char* f : {"a.enc", "b.enc", "a_Decrypted.enc", "b_Decrypted.enc"})
            unlink(dir.File(f).c_str());
    }
}

}  // namespace

namespace {

const std::string kAuthenticatedVectors = std::string(LOCKVANE_VECTOR_DIR) + "/authenticated/";

// An authenticated file records its pair: identify prints it in the usual three fields without
// trying any pair and without asking for a passphrase (none is given here, and standard input
// is not a terminal); a header the reader refuses is a failure that says why.
TEST(IdentifyAuthenticated, PrintsTheRecordedPairWithoutAPassphrase) {
    const struct {
        const char* File;
        int Status;
        const char* Out;
        const char* Err;
    } rows[] = {
        {"serpent-sha512-65537.lv2", 0, "Serpent\tSHA512\tauthenticated file: cipher Serpent, hash SHA512\n", ""},
        {"twofish-sha256-0.lv2", 0, "Twofish\tSHA256\tauthenticated file: cipher Twofish, hash SHA256\n", ""},
        {"rijndael-sha512-1.lv2", 0, "Rijndael\tSHA512\tauthenticated file: cipher Rijndael, hash SHA512\n", ""},
        // A wrong passphrase or damaged segments do not change what the header records.
        {"bad-wrong-passphrase.lv2", 0, "Twofish\tSHA512\tauthenticated file: cipher Twofish, hash SHA512\n", ""},
        {"bad-cipher-id.lv2", 1, "", "unsupported or damaged header"},
        {"bad-version-3.lv2", 1, "", "made by a newer version of Lockvane (format 3)"},
        {"bad-magic-but-short.lv2", 1, "", "cut short"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.File);
        const ProcessResult r = Cli({"identify", kAuthenticatedVectors + row.File});
        EXPECT_EQ(r.status, row.Status) << r.err;
        if (row.Status == 0) {
            EXPECT_NE(r.out.find(row.Out), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find(row.Err), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(row.File), std::string::npos) << r.err;
        }
    }
}

}  // namespace
