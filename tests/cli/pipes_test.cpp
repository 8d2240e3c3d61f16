// SPDX-License-Identifier: GPL-3.0-or-later
// lockvane-cli with '-' for standard input and output: round trips against the file form, a
// pipe shorter than the header, the passphrase kept away from the data, and the refusal to write
// binary output to a terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal.h"
#include "tests/support/vectors.h"

namespace {

// Data goes to the program through standard input and comes back through captured standard output,
// and both are checked against runs that use named files. The round trip crosses the two forms in
// both directions, so an error shared by piped encryption and piped decryption cannot cancel
// itself out. The other tests expect refusals and check that no output file or binary data
// appears.
const std::string kCli = LOCKVANE_CLI_PATH;
constexpr size_t kChunk = 0x800000;

ProcessResult Cli(const std::vector<std::string>& args, const ProcessOptions& o = {}) {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, o);
}

std::string Text(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}
std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

class CliPipes : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(pw, Bytes("secret\n")); }
    // The data is random bytes, which a decryption refuses without --anyway.
    std::vector<std::string> Job(const std::string& verb, const std::string& cipher, const std::string& in,
                                 const std::string& out) {
        if (verb == "decrypt")
            return {verb, "--anyway", "-c", cipher, "-H", "sha1", "-p", pw, in, out};
        return {verb, "-c", cipher, "-H", "sha1", "-p", pw, in, out};
    }
    TempDir dir;
    const std::string pw = dir.File("pw");
};

// RC4 restarts at every 8 MiB chunk, so these sizes show any difference in chunking.
TEST_F(CliPipes, StdinAndStdoutRoundTripWithTheFileFormAroundOneChunk) {
    // One byte under, exactly at, and one byte over the chunk size of 8388608 bytes.
    for (const size_t size : {kChunk - 1, kChunk, kChunk + 1}) {
        for (const std::string cipher : {"RC4", "Serpent"}) {
            SCOPED_TRACE(cipher + " " + std::to_string(size));
            const std::vector<uint8_t> plain = RandomBytes(size, static_cast<uint32_t>(size));
            WriteFile(dir.File("plain"), plain);
            ProcessOptions in;
            in.input = Text(plain);
            auto r = Cli(Job("encrypt", cipher, "-", "-"), in);
            ASSERT_EQ(r.status, 0) << r.err;
            // The output grows by a fixed amount and is not padded to whole blocks. With kChunk +
            // 1 = 8388609 bytes of input, RC4 gives 8388617 and Serpent 8388633.
            ASSERT_EQ(r.out.size(), size + (cipher == "RC4" ? 8 : 24));
            WriteFile(dir.File("piped.enc"), Bytes(r.out));
            r = Cli(Job("decrypt", cipher, dir.File("piped.enc"), dir.File("file.dec")));
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(ReadFile(dir.File("file.dec")) == plain);

            r = Cli(Job("encrypt", cipher, dir.File("plain"), dir.File("file.enc")));
            ASSERT_EQ(r.status, 0) << r.err;
            in.input = Text(ReadFile(dir.File("file.enc")));
            r = Cli(Job("decrypt", cipher, "-", "-"), in);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(Bytes(r.out) == plain);
            // The next round writes the same names without -f, and the program refuses existing
            // outputs.
            for (const char* f : {"piped.enc", "file.dec", "file.enc"})
                unlink(dir.File(f).c_str());
        }
    }
}

TEST_F(CliPipes, ShortPipeAndPassphraseFromTheDataAreRefused) {
    ProcessOptions shortInput;
    shortInput.input = "0123456789";
    auto r = Cli(Job("decrypt", "rijndael", "-", dir.File("out")), shortInput);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("shorter than its header"), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(dir.File("out")));

    ProcessOptions data;
    // The first line would work as a passphrase, so a program reading both from descriptor 0 could
    // take "secret" as the passphrase and encrypt only the rest. The command line alone shows the
    // conflict, hence status 2, while the short input above fails with 1.
    data.input = "secret\nplaintext";
    r = Cli({"encrypt", "--passphrase-fd", "0", "-", dir.File("out")}, data);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot come from standard input"), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(dir.File("out")));
}

TEST_F(CliPipes, BinaryOutputIsNeverWrittenToATerminal) {
    WriteFile(dir.File("plain"), RandomBytes(1000, 1));
    // The terminal is reached once as standard output and once as a path, so checking only for '-'
    // would not be enough.
    for (const std::string out : {"-", "/dev/tty"}) {
        const TerminalResult t = RunInTerminal({kCli, "encrypt", "-p", pw, dir.File("plain"), out});
        EXPECT_EQ(t.status, 1) << out << ": " << t.screen;
        EXPECT_NE(t.screen.find("refusing to write binary output to the terminal"), std::string::npos) << t.screen;
        // The input is 1000 bytes, so its encryption could not fit under this limit, while the
        // refusal message does.
        EXPECT_LT(t.screen.size(), 300u) << "binary bytes reached the terminal";
    }
}

}  // namespace
