// SPDX-License-Identifier: GPL-3.0-or-later
// After a job, no copy of the key or the passphrase may remain anywhere in the process: not in
// the components, not in freed memory, not in the stack frames of the key schedule. A child
// process receives a passphrase it has never seen before, runs a job the way the command line
// does and then waits; the parent, which computes the key from the salt the child wrote, reads
// every readable mapping of the child (/proc/PID/maps and /proc/PID/mem) and looks for it.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "crypto/registry.h"
#include "job/FileJob.h"
#include "platform/CodePage.h"
#include "platform/Random.h"
#include "platform/SecureWipe.h"
#include "tests/support/temp_dir.h"

namespace {

struct Needle {
    std::string what;
    std::vector<uint8_t> bytes;
};

// Every place in the child's readable memory where one of the needles occurs.
std::vector<std::string> FindInProcess(pid_t pid, const std::vector<Needle>& needles) {
    std::vector<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    if (mem < 0) {
        ADD_FAILURE() << "cannot read the child's memory: " << strerror(errno);
        return found;
    }
    std::string line;
    std::vector<uint8_t> buf;
    while (std::getline(maps, line)) {
        unsigned long lo, hi;
        char perms[8] = {};
        if (sscanf(line.c_str(), "%lx-%lx %7s", &lo, &hi, perms) != 3 || perms[0] != 'r')
            continue;
        if (line.find("[vvar]") != std::string::npos || line.find("[vsyscall]") != std::string::npos)
            continue;
        buf.resize(hi - lo);
        const ssize_t n = pread(mem, buf.data(), buf.size(), static_cast<off_t>(lo));
        if (n <= 0)
            continue;
        for (const Needle& needle : needles) {
            auto at = std::search(buf.begin(), buf.begin() + n, needle.bytes.begin(), needle.bytes.end());
            if (at != buf.begin() + n)
                found.push_back(needle.what + " at offset " + std::to_string(at - buf.begin()) + " of " + line);
        }
    }
    close(mem);
    return found;
}

// The child: reads the passphrase from the pipe as the command line reads it, runs the job, says
// it is done and waits to be killed.
[[noreturn]] void Child(int fromParent, int toParent, const TDCP_cipherclass& cc, const TDCP_hashclass& hc,
                        const std::string& in, const std::string& out) {
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    std::string typed;
    typed.reserve(256);
    char c;
    while (read(fromParent, &c, 1) == 1 && c != '\n')
        typed.push_back(c);
    c = 0;
    TFileJobParams params;
    params.InputFile = in;
    params.OutputFile = out;
    params.CodePage = "UTF-8";
    params.ReplaceExisting = true;
    {
        std::optional<std::u16string> text = AnsiToWideExact(typed, "UTF-8");
        SecureZero(typed.data(), typed.capacity());
        params.Passphrase = *text;
        SecureZero(text->data(), text->capacity() * sizeof(char16_t));
    }
    int status = 0;
    {
        std::unique_ptr<TDCP_cipher> cipher(cc.Create());
        std::unique_ptr<TDCP_hash> hash(hc.Create());
        try {
            RunFileJob(std::move(params), *cipher, *hash);
        } catch (...) {
            status = 1;
        }
    }
    // The job left the process non-dumpable; the parent reads it as a debugger would, which
    // without privileges needs this back.
    prctl(PR_SET_DUMPABLE, 1);
    const char done = status ? 'F' : 'D';
    if (write(toParent, &done, 1) != 1)
        _exit(3);
    pause();
    _exit(0);
}

TEST(Secrets, NoCopyOfTheKeyOrPassphraseRemainsAfterAJobForEveryCipher) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers keep freed memory in quarantine, their own stack copies and shadow memory";
#endif
    TempDir dir;
    WriteFile(dir.File("p"), RandomBytes(100000, 1));
    const TDCP_hashclass& hc = *FindHashClass("SHA256");
    for (const TDCP_cipherclass& cc : CipherClasses()) {
        SCOPED_TRACE(cc.GetAlgorithm());
        int down[2], up[2];
        ASSERT_EQ(pipe(down), 0);
        ASSERT_EQ(pipe(up), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(down[1]);
            close(up[0]);
            Child(down[0], up[1], cc, hc, dir.File("p"), dir.File("e"));
        }
        close(down[0]);
        close(up[1]);
        // A passphrase the child has never seen: made after the fork, sent through the pipe.
        uint8_t random[18];
        SecureRandomBytes(random, sizeof(random));
        std::string pass = "pw-";
        for (uint8_t r : random)
            pass += "abcdefghijklmnopqrstuvwxyz0123456789"[r % 36];
        ASSERT_EQ(write(down[1], (pass + "\n").data(), pass.size() + 1), static_cast<ssize_t>(pass.size() + 1));
        char done = 0;
        ASSERT_EQ(read(up[0], &done, 1), 1);
        ASSERT_EQ(done, 'D');

        // The key, recomputed from the salt at the head of the file the child wrote.
        const auto enc = ReadFile(dir.File("e"));
        std::unique_ptr<TDCP_hash> hash(hc.Create());
        std::unique_ptr<TDCP_cipher> probe(cc.Create());
        std::vector<uint8_t> digest(static_cast<size_t>(hc.GetHashSize() / 8));
        hash->Init();
        hash->Update(enc.data(), 8);
        hash->UpdateStr(pass);
        hash->Final(digest.data());
        digest.resize(JobKeyBits(*probe, *hash) / 8);
        std::vector<Needle> needles = {{"key", digest},
                                       {"key's first 8 bytes", {digest.begin(), digest.begin() + 8}},
                                       {"passphrase", {pass.begin(), pass.end()}}};
        std::vector<uint8_t> wide;
        for (char ch : pass) {
            wide.push_back(static_cast<uint8_t>(ch));
            wide.push_back(0);
        }
        needles.push_back({"passphrase as UTF-16", wide});

        const auto found = FindInProcess(pid, needles);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(down[1]);
        close(up[0]);
        for (const std::string& f : found)
            ADD_FAILURE() << f;
    }
}

}  // namespace
