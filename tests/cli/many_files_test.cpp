// SPDX-License-Identifier: GPL-3.0-or-later
// lockvane-cli over many files at once: outputs named as the window names them, a failure in the
// middle that leaves the rest done, folders with -r (names with spaces and bytes that are not
// UTF-8) and their layout under -t, the passphrase asked once, existing outputs, and Ctrl-C.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>

#include "job/OutputFile.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal.h"
#include "tests/support/vectors.h"

namespace {

const std::string kCli = LOCKVANE_CLI_PATH;

ProcessResult Cli(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv);
}

size_t CountLines(const std::string& s) {
    return static_cast<size_t>(std::count(s.begin(), s.end(), '\n'));
}

// Every file under a folder, as paths relative to it.
std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files.push_back(e.path().lexically_relative(root).string());
    std::sort(files.begin(), files.end());
    return files;
}

class ManyFiles : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(pw, {'s', 'e', 'c', 'r', 'e', 't', '\n'}); }
    std::vector<std::string> Job(const std::string& verb, std::vector<std::string> operands) {
        // The files are random bytes, which a decryption refuses without --anyway.
        std::vector<std::string> args = {verb, "-c", "blowfish", "-H", "sha256", "-p", pw};
        if (verb == "decrypt")
            args.push_back("--anyway");
        args.insert(args.end(), operands.begin(), operands.end());
        return args;
    }
    TempDir dir;
    const std::string pw = dir.File("pw");
};

TEST_F(ManyFiles, AFailureInTheMiddleLeavesTheRestDoneAndExitsOne) {
    const std::vector<uint8_t> a = RandomBytes(5000, 1), c = RandomBytes(0, 2), d = RandomBytes(70001, 3);
    WriteFile(dir.File("a.TXT"), a);
    WriteFile(dir.File(".hidden"), c);
    WriteFile(dir.File("d.tar.GZ"), d);
    auto r = Cli(Job("encrypt", {dir.File("a.TXT"), dir.File("missing"), dir.File(".hidden"), dir.File("d.tar.GZ")}));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("3 files encrypted, 1 failed"), std::string::npos) << r.err;
    EXPECT_EQ(CountLines(r.err), 2u) << r.err;  // one line for the failure, one summary

    r = Cli(Job("decrypt", {"-j", "3", dir.File("a_Encrypted.txt"), dir.File(".hidden_Encrypted"),
                            dir.File("d.tar_Encrypted.gz")}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("3 files decrypted, 0 failed"), std::string::npos) << r.err;
    EXPECT_TRUE(ReadFile(dir.File("a_Encrypted_Decrypted.txt")) == a);
    EXPECT_TRUE(ReadFile(dir.File(".hidden_Encrypted_Decrypted")) == c);
    EXPECT_TRUE(ReadFile(dir.File("d.tar_Encrypted_Decrypted.gz")) == d);

    // A second run meets the existing outputs: refused without -f, replaced with it.
    r = Cli(Job("encrypt", {dir.File("a.TXT"), dir.File(".hidden"), dir.File("d.tar.GZ")}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("0 files encrypted, 3 failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("use -f"), std::string::npos) << r.err;
    r = Cli(Job("encrypt", {"-f", dir.File("a.TXT"), dir.File(".hidden"), dir.File("d.tar.GZ")}));
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(ManyFiles, RecursiveTreeKeepsItsLayoutUnderTargetAndComesBack) {
    const std::string tree = dir.File("my docs");
    const std::string odd = "caf\xe9 \xff.BIN";  // Latin-1 bytes: not UTF-8
    std::filesystem::create_directories(tree + "/sub dir/deeper");
    std::map<std::string, std::vector<uint8_t>> files = {
        {"top.txt", RandomBytes(100, 1)},
        {"sub dir/" + odd, RandomBytes(9000, 2)},
        {"sub dir/deeper/x y", RandomBytes(1, 3)},
    };
    for (const auto& [name, bytes] : files)
        WriteFile(tree + "/" + name, bytes);
    std::filesystem::create_directory(dir.File("out"));

    auto r = Cli(Job("encrypt", {"-r", "-t", dir.File("out"), tree}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> expected = {"my docs/sub dir/caf\xe9 \xff_Encrypted.bin",
                                               "my docs/sub dir/deeper/x y_Encrypted", "my docs/top_Encrypted.txt"};
    EXPECT_EQ(Tree(dir.File("out")), expected);

    std::filesystem::create_directory(dir.File("back"));
    r = Cli(Job("decrypt", {"-r", "-t", dir.File("back"), dir.File("out/my docs")}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadFile(dir.File("back/my docs/sub dir/caf\xe9 \xff_Encrypted_Decrypted.bin")) ==
                files["sub dir/" + odd]);
    EXPECT_TRUE(ReadFile(dir.File("back/my docs/top_Encrypted_Decrypted.txt")) == files["top.txt"]);

    // Without -r a folder is one failure; beside their inputs the outputs join the tree.
    r = Cli(Job("encrypt", {tree, dir.File("pw"), dir.File("pw2")}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is a folder"), std::string::npos) << r.err;
    EXPECT_TRUE(FileExists(dir.File("pw_Encrypted")));
}

// Under -t the folders made for outputs whose jobs failed are removed again when they stay empty;
// the folder of an output that was written stays.
TEST_F(ManyFiles, FoldersMadeForFailedOutputsDoNotStayBehind) {
    std::filesystem::create_directories(dir.File("src/good"));
    WriteFile(dir.File("src/good/x"), RandomBytes(1000, 1));
    std::filesystem::create_directory(dir.File("enc"));
    auto r = Cli(Job("encrypt", {"-r", "-t", dir.File("enc"), dir.File("src")}));
    ASSERT_EQ(r.status, 0) << r.err;
    // Too short for a header: its decryption fails once its folders have been made.
    std::filesystem::create_directories(dir.File("enc/src/bad/deeper"));
    WriteFile(dir.File("enc/src/bad/deeper/short"), {'a', 'b', 'c'});

    std::filesystem::create_directory(dir.File("back"));
    r = Cli(Job("decrypt", {"-r", "-t", dir.File("back"), dir.File("enc/src")}));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("shorter than its header"), std::string::npos) << r.err;
    EXPECT_TRUE(ReadFile(dir.File("back/src/good/x_Encrypted_Decrypted")) == RandomBytes(1000, 1));
    EXPECT_FALSE(std::filesystem::exists(dir.File("back/src/bad")));
}

TEST_F(ManyFiles, PassphraseIsAskedOnceAndConfirmedOnceAtTheTerminal) {
    for (int i = 0; i < 4; ++i)
        WriteFile(dir.File("f" + std::to_string(i)), RandomBytes(1000 + i, i));
    const TerminalResult t =
        RunInTerminal({kCli, "encrypt", "-j", "2", dir.File("f0"), dir.File("f1"), dir.File("f2"), dir.File("f3")},
                      {{"Passphrase: ", "typed\n"}, {"Confirm passphrase: ", "typed\n"}});
    EXPECT_EQ(t.status, 0) << t.screen;
    size_t prompts = 0;
    for (size_t at = t.screen.find("assphrase: "); at != std::string::npos; at = t.screen.find("assphrase: ", at + 1))
        ++prompts;
    EXPECT_EQ(prompts, 2u) << t.screen;
    EXPECT_NE(t.screen.find("4 files encrypted, 0 failed"), std::string::npos) << t.screen;
    WriteFile(pw, {'t', 'y', 'p', 'e', 'd', '\n'});
    auto r = Cli({"decrypt", "--anyway", "-p", pw, dir.File("f2_Encrypted"), dir.File("f3_Encrypted"), dir.File("f1_Encrypted")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadFile(dir.File("f2_Encrypted_Decrypted")) == RandomBytes(1002, 2));
}

TEST_F(ManyFiles, CtrlCStopsEveryJobAndLeavesNoTemporaryOrPartialOutput) {
    std::vector<std::string> args = {kCli, "encrypt", "-c", "3des", "-p", pw, "-j", "2"};
    for (int i = 0; i < 6; ++i) {
        WriteFile(dir.File("big" + std::to_string(i)), RandomBytes(40 << 20, i));
        args.push_back(dir.File("big" + std::to_string(i)));
    }
    const pid_t pid = StartProcess(args, dir.File("err"));
    // Stop as soon as the first temporaries appear, while both jobs are in their first chunks.
    bool started = false;
    for (int i = 0; i < 2000 && !started; ++i) {
        usleep(5000);
        for (const std::string& f : Tree(dir.Path()))
            started = started || f.find(kPartialMarker) != std::string::npos;
    }
    ASSERT_TRUE(started);
    kill(pid, SIGINT);
    EXPECT_EQ(WaitProcess(pid), 128 + SIGINT);
    for (const std::string& f : Tree(dir.Path())) {
        EXPECT_EQ(f.find(kPartialMarker), std::string::npos) << f;
        if (f.find("_Encrypted") != std::string::npos) {
            EXPECT_EQ(ReadFile(dir.File(f)).size(), (40u << 20) + 16) << "incomplete output " << f;
        }
    }
    const auto err = ReadFile(dir.File("err"));
    EXPECT_NE(std::string(err.begin(), err.end()).find("stopped by"), std::string::npos);
}

// Outputs are checked against each other and against the run's inputs before anything starts:
// with -f, two inputs that name one output, or an output that is another input, fail (the first
// input in the run's order keeps the output) and are counted, and no file is lost.
TEST_F(ManyFiles, CollidingOutputsFailInsteadOfOverwritingEachOther) {
    struct Case {
        const char* name;
        std::vector<std::string> files;     // created, relative to the case's folder
        std::vector<std::string> operands;  // after "-f"; "@" is replaced by the case's folder
        std::string summary;
        std::string message;
        std::vector<std::pair<std::string, std::string>> outputs;  // output -> the input it holds
    } cases[] = {
        {"same name in two folders under -t",
         {"d1/report.txt", "d2/report.txt"},
         {"-t", "@/out", "@/d1/report.txt", "@/d2/report.txt"},
         "1 file encrypted, 1 failed",
         "is also the output of",
         {{"out/report_Encrypted.txt", "d1/report.txt"}}},
        {"extensions that differ only in case",
         {"t/Notes.TXT", "t/Notes.txt"},
         {"-r", "@/t"},
         "1 file encrypted, 1 failed",
         "is also the output of",
         {{"t/Notes_Encrypted.txt", "t/Notes.TXT"}}},
        {"an output that is another input",
         {"u/x.txt", "u/x_Encrypted.txt"},
         {"-r", "@/u"},
         "1 file encrypted, 1 failed",
         "also an input of this run",
         {{"u/x_Encrypted_Encrypted.txt", "u/x_Encrypted.txt"}}},
        {"one file given twice",
         {"v/a.txt"},
         {"-t", "@/v", "@/v/a.txt", "@/v/./a.txt"},
         "1 file encrypted, 1 failed",
         "is also the output of",
         {{"v/a_Encrypted.txt", "v/a.txt"}}},
    };
    uint32_t seed = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        std::map<std::string, std::vector<uint8_t>> content;
        for (const std::string& f : c.files) {
            std::filesystem::create_directories(std::filesystem::path(root.File(f)).parent_path());
            content[f] = RandomBytes(3000 + seed, seed);
            ++seed;
            WriteFile(root.File(f), content[f]);
        }
        std::filesystem::create_directories(root.File("out"));
        std::vector<std::string> operands = {"-f"};
        for (std::string o : c.operands) {
            if (!o.empty() && o[0] == '@')
                o = root.Path() + o.substr(1);
            operands.push_back(o);
        }
        auto r = Cli(Job("encrypt", operands));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.summary), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Every input is still there as it was, and each output holds the input it names.
        for (const auto& [f, bytes] : content)
            EXPECT_TRUE(ReadFile(root.File(f)) == bytes) << f;
        for (const auto& [out, in] : c.outputs) {
            r = Cli(Job("decrypt", {root.File(out), root.File("check")}));
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(ReadFile(root.File("check")) == content[in]) << out;
            unlink(root.File("check").c_str());
        }
    }
}

// -r leaves out only the temporaries of our own jobs, by their exact pattern, and says so; a
// file that merely has the marker in its name is processed.
TEST_F(ManyFiles, RecursiveSkipsOnlyOurOwnTemporariesAndSaysSo) {
    std::filesystem::create_directories(dir.File("t"));
    WriteFile(dir.File("t/a.txt"), RandomBytes(100, 1));
    WriteFile(dir.File("t/a_Encrypted.txt.lockvane-partial.Ab12Cd"), RandomBytes(100, 2));
    WriteFile(dir.File("t/notes.lockvane-partial.draft.txt"), RandomBytes(100, 3));
    auto r = Cli(Job("encrypt", {"-r", dir.File("t")}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("2 files encrypted, 0 failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("skipped '" + dir.File("t/a_Encrypted.txt.lockvane-partial.Ab12Cd") + "'"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(FileExists(dir.File("t/notes.lockvane-partial.draft_Encrypted.txt")));
    EXPECT_FALSE(FileExists(dir.File("t/a_Encrypted.txt.lockvane-partial_Encrypted.Ab12Cd")));
}

}  // namespace
