// lockvane-cli identify as a user runs it, and decrypt's warning when the head of what it
// decrypts looks like random bytes.
#include <gtest/gtest.h>

#include <string>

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

TEST_F(IdentifyCli, DecryptWarnsOnlyWhenTheResultLooksLikeNoise) {
    // Spelled differently from the "Thin Ice" and "ripemd160" used to encrypt; both spellings must
    // select the same algorithms.
    const std::vector<std::string> pair = {"-c", "thinice", "-H", "RipeMD-160"};
    auto decrypt = [&](const std::string& pw, const std::string& out, const std::vector<std::string>& algs) {
        std::vector<std::string> args = {"decrypt", "-p", dir.File(pw)};
        args.insert(args.end(), algs.begin(), algs.end());
        args.insert(args.end(), {dir.File("doc.enc"), dir.File(out)});
        return Cli(args);
    };
    ProcessResult r = decrypt("pw", "right", pair);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir.File("right")), ReadFile(dir.File("doc.pdf")));

    // Wrong passphrase, and right passphrase with the wrong cipher: written anyway, exit 0, warned.
    for (const auto& [pw, algs] : {std::pair{std::string("wrong"), pair},
                                   std::pair{std::string("pw"), std::vector<std::string>{"-c", "Ice", "-H", "RipeMD-160"}}}) {
        // The output name includes the passphrase file's name, so the two rounds write out-wrong
        // and out-pw and neither meets an existing file.
        r = decrypt(pw, "out-" + pw, algs);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(kWarning), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir.File("out-" + pw)).size(), ReadFile(dir.File("doc.pdf")).size());
    }
}

}  // namespace
