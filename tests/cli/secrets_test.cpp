// SPDX-License-Identifier: GPL-3.0-or-later
// What lockvane-cli does with secrets and with files no passphrase can open: the process is not
// dumpable and holds no copy of the passphrase while a job runs; an encryption passphrase the code
// page cannot hold is refused, naming the character and the code page; a zeroed or constant
// encrypted file is reported as damaged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vectors.h"

namespace {

const std::string kCli = LOCKVANE_CLI_PATH;

ProcessResult Cli(const std::vector<std::string>& args, const ProcessOptions& o = {}) {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, o);
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string StatusField(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0)
            return line.substr(name.size() + 1);
    return {};
}

// Every readable mapping of a process, read through /proc/PID/mem (what a core file would hold,
// and more: mappings kept out of core dumps are read too).
std::string ReadableMemory(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const int mem = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0)
        return {};
    std::string all, line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms;
        fields >> range >> perms;
        if (perms.empty() || perms[0] != 'r' || line.find("[vvar]") != std::string::npos)
            continue;
        const uint64_t from = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        const uint64_t to = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        std::string region(to - from, '\0');
        const ssize_t n = ::pread(mem, region.data(), region.size(), static_cast<off_t>(from));
        if (n > 0)
            all.append(region.data(), static_cast<size_t>(n));
    }
    ::close(mem);
    return all;
}

std::string Utf16Le(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

void WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        ASSERT_GT(n, 0) << std::strerror(errno);
        done += static_cast<size_t>(n);
    }
}

TEST(CliSecrets, WhileAJobRunsTheProcessIsNotDumpableAndHoldsNoPassphrase) {
    const std::string passphrase = "Unguessable-Phrase-4711";
    int in[2], pass[2], out[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(pass, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const bool root = ::getuid() == 0;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // As another user when the test can switch: then the owner of /proc/PID/mem tells whether
        // the process is dumpable (it is root's when it is not).
        if (root && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                     setresuid(65534, 65534, 65534) != 0))
            _exit(126);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(pass[0], 3);
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execl(kCli.c_str(), kCli.c_str(), "encrypt", "-c", "Rijndael", "-H", "SHA256", "--passphrase-fd", "3", "-",
              "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(in[0]);
    ::close(pass[0]);
    ::close(out[1]);
    std::thread drain([fd = out[0]] {
        char buf[65536];
        while (::read(fd, buf, sizeof(buf)) > 0) {
        }
    });
    WriteAll(pass[1], passphrase + "\n");
    ::close(pass[1]);
    // Once a megabyte has gone into the pipe (which holds far less), the job has read most of it:
    // the key is derived and the job waits for the rest of its first chunk.
    WriteAll(in[1], std::string(1 << 20, 'a'));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    struct stat st {};
    ASSERT_EQ(::stat(("/proc/" + std::to_string(pid) + "/mem").c_str(), &st), 0);
    const std::string uid = StatusField(pid, "Uid");
    const uid_t real = static_cast<uid_t>(std::stoul(uid));
    ASSERT_NE(real, 0u) << "the job runs as root: dumpability cannot be seen";
    EXPECT_EQ(st.st_uid, 0u) << "/proc/PID/mem belongs to the process's user: it is dumpable";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers keep freed memory in quarantine and copies of their own.
    const bool scan = false;
#else
    const bool scan = root;  // a process that is not dumpable is open to root only
#endif
    if (scan) {
        const std::string memory = ReadableMemory(pid);
        EXPECT_GT(memory.size(), 100000u);
        EXPECT_EQ(memory.find(passphrase), std::string::npos) << "the passphrase in 8-bit text";
        EXPECT_EQ(memory.find(Utf16Le(passphrase)), std::string::npos) << "the passphrase in UTF-16";
    }
    ::close(in[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    drain.join();
    ::close(out[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

class CliCodePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        plain = Bytes("the minutes of Tuesday\n");
        WriteFile(dir.File("plain"), plain);
        WriteFile(dir.File("turtle"), Bytes("\xC5\xBC\xC3\xB3\xC5\x82w\n"));  // "żółw"
        WriteFile(dir.File("question"), Bytes("?\xC3\xB3?w\n"));              // "?ó?w"
        cp1252.env = {"LC_ALL=C.UTF-8", "LOCKVANE_CODEPAGE=CP1252"};
    }
    TempDir dir;
    std::vector<uint8_t> plain;
    ProcessOptions cp1252;
};

TEST_F(CliCodePageTest, EncryptionRefusesWhatTheCodePageCannotHoldAndDecryptionKeepsTheQuestionMark) {
    // The code page from the setting and from --codepage: both refuse before creating anything.
    const std::vector<std::vector<std::string>> refused = {
        {"encrypt", "-p", dir.File("turtle"), dir.File("plain"), dir.File("enc")},
        {"encrypt", "--codepage", "CP1252", "-p", dir.File("turtle"), dir.File("plain"), dir.File("enc")},
    };
    ProcessOptions utf8;
    utf8.env = {"LC_ALL=C.UTF-8"};
    for (size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        const ProcessResult r = Cli(refused[i], i == 0 ? cp1252 : utf8);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("U+017C '\xC5\xBC'"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("CP1252"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("enc")));
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            EXPECT_EQ(e.path().filename().string().find(".lockvane-partial."), std::string::npos);
    }
    // In UTF-8 the same passphrase is fine.
    ProcessResult r = Cli({"encrypt", "-p", dir.File("turtle"), dir.File("plain"), dir.File("utf8.enc")}, utf8);
    EXPECT_EQ(r.status, 0) << r.err;

    // A file made where "żółw" became "?ó?w" opens with either, as on the old systems.
    r = Cli({"encrypt", "-p", dir.File("question"), dir.File("plain"), dir.File("enc")}, cp1252);
    ASSERT_EQ(r.status, 0) << r.err;
    r = Cli({"decrypt", "-p", dir.File("turtle"), dir.File("enc"), dir.File("dec")}, cp1252);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("dec")), plain);
}

TEST(CliDamagedFile, AZeroedBodyIsReportedAsDamagedByIdentifyAndDecrypt) {
    TempDir dir;
    std::string text;
    for (int i = 0; text.size() < 20000; ++i)
        text += "Entry " + std::to_string(i) + ": paid the invoice for the roof repairs.\n";
    WriteFile(dir.File("plain"), Bytes(text));
    WriteFile(dir.File("pw"), Bytes("right\n"));
    WriteFile(dir.File("wrong"), Bytes("wrong\n"));
    ProcessResult r = Cli({"encrypt", "-p", dir.File("pw"), dir.File("plain"), dir.File("enc")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> file = ReadFile(dir.File("enc"));
    std::fill(file.begin() + 16, file.end(), 0);  // 3DES: 8 salt bytes, an 8-byte IV
    WriteFile(dir.File("enc"), file);

    for (const char* pw : {"pw", "wrong"}) {
        SCOPED_TRACE(pw);
        r = Cli({"identify", "-p", dir.File(pw), dir.File("enc")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "") << "a pair was named";
        EXPECT_NE(r.err.find("looks damaged"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("all zero bytes"), std::string::npos) << r.err;

        // One file, many files, and with --anyway, which writes it and says so.
        r = Cli({"decrypt", "-p", dir.File(pw), dir.File("enc"), dir.File("dec")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("'" + dir.File("enc") + "' looks damaged: its encrypted data is all zero bytes"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("dec")));
        std::filesystem::create_directory(dir.File("out"));
        r = Cli({"decrypt", "-p", dir.File(pw), "-t", dir.File("out"), dir.File("enc")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("looks damaged: its encrypted data is all zero bytes"), std::string::npos) << r.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir.File("out")));
        r = Cli({"decrypt", "--anyway", "-f", "-p", dir.File(pw), dir.File("enc"), dir.File("dec")});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("warning: '" + dir.File("enc") + "' looks damaged"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir.File("dec")).size(), file.size() - 16);
        std::filesystem::remove(dir.File("dec"));
    }
}

}  // namespace
