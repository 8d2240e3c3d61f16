// SPDX-License-Identifier: GPL-3.0-or-later
// The whole hash command as a user runs it: `lockvane-cli hash -H SHA256 FILE` next to
// `openssl dgst -sha256 FILE` (and SHA-1, SHA-512) on a 256 MiB file in tmpfs, timed from
// start to exit of each process, in the same run. Both programs' digests of the file are compared
// once before timing. A table of ratios follows (medians of the repetitions).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/ratio_reporter.h"

extern char** environ;

namespace {

constexpr int64_t kFileBytes = int64_t{256} << 20;

// The file to hash, made once and removed when the program ends.
class BenchFile {
public:
    BenchFile() {
        fPath = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/lockvane-hash-XXXXXX");
        const int fd = mkstemp(fPath.data());
        if (fd < 0)
            std::abort();
        const std::vector<uint8_t> chunk = BenchData(1 << 20);
        for (int64_t done = 0; done < kFileBytes; done += static_cast<int64_t>(chunk.size()))
            if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
                std::abort();
        close(fd);
    }
    ~BenchFile() { unlink(fPath.c_str()); }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

const std::string& FilePath() {
    static BenchFile file;
    return file.Path();
}

// Runs the command with its output thrown away; returns the wall time in seconds, or a negative
// value if it did not exit with status 0.
double TimeCommand(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(end - start).count();
}

// The lower-case hex digest a command prints: the first run of 40 or more hex digits.
std::string DigestPrinted(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return {};
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof(buf), p))
        out += buf;
    pclose(p);
    std::string run;
    for (char c : out) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            run += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            if (run.size() >= 40)
                return run;
            run.clear();
        }
    }
    return run.size() >= 40 ? run : std::string();
}

struct Command {
    std::string hash;     // our list name
    std::string openssl;  // openssl dgst's option
};

const std::vector<Command> kCommands = {{"SHA1", "-sha1"}, {"SHA256", "-sha256"}, {"SHA512", "-sha512"}};

std::vector<std::string> OursArgs(const Command& c) {
    return {LOCKVANE_CLI_PATH, "hash", "-H", c.hash, FilePath()};
}
std::vector<std::string> OpensslArgs(const Command& c) {
    return {"openssl", "dgst", c.openssl, FilePath()};
}

void BM_Process(benchmark::State& state, std::vector<std::string> args) {
    for (auto _ : state) {
        const double seconds = TimeCommand(args);
        if (seconds < 0) {
            state.SkipWithError((args[0] + " failed").c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
    SetThroughput(state, kFileBytes);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> groups;
    for (const Command& c : kCommands) {
        // Both must print the same digest, or the comparison means nothing.
        const std::string ours =
            DigestPrinted(std::string(LOCKVANE_CLI_PATH) + " hash -H " + c.hash + " " + FilePath());
        const std::string theirs = DigestPrinted("openssl dgst " + c.openssl + " " + FilePath());
        if (ours.empty() || ours != theirs) {
            std::fprintf(stderr, "%s: lockvane-cli and openssl disagree or failed (%s / %s)\n", c.hash.c_str(),
                         ours.c_str(), theirs.c_str());
            return 1;
        }
        const std::string group = c.hash + "_256MiB_process";
        groups.push_back(group);
        for (const auto& [impl, args] :
             {std::pair{std::string("ours"), OursArgs(c)}, std::pair{std::string("openssl"), OpensslArgs(c)}})
            benchmark::RegisterBenchmark((group + "/" + impl).c_str(), BM_Process, args)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2)
                ->Repetitions(5);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("file", FilePath());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatios("whole process", groups, "ours", {"openssl"});
    return 0;
}
