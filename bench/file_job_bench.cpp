// SPDX-License-Identifier: GPL-3.0-or-later
// The whole file job (lockvane-cli encrypting a 256 MiB file in tmpfs with RC4 and MD5) next to
// the raw cipher loop over the same bytes in the engine's 8 MiB calls. Peak resident memory of
// the job process is reported as a counter.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "crypto/cipher/rc4.h"

// Times a complete encryption process against a bare in-memory RC4 loop, so the gap between the
// two shows what the job adds around the cipher. The process benchmark gets its input and
// passphrase files from TmpfsDir, spawns the command line tool and waits for it in each iteration.
// Both report throughput over kJobBytes, which makes their figures comparable.
extern char** environ;

namespace {

const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

constexpr int64_t kJobBytes = int64_t{256} << 20;

// The static initializer creates the directory and files on the first call only; later calls
// return the same path. /tmp is the fallback when /dev/shm is not writable.
std::string TmpfsDir() {
    static std::string dir = [] {
        std::string d = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/lockvane-bench-XXXXXX");
        if (!mkdtemp(d.data()))
            std::abort();
        std::string input = d + "/input";
        FILE* f = std::fopen(input.c_str(), "wb");
        auto chunk = BenchData(1 << 20);
        // 256 writes of the same 1 MiB chunk make up the input.
        for (int64_t i = 0; i < kJobBytes / (1 << 20); ++i)
            std::fwrite(chunk.data(), 1, chunk.size(), f);
        std::fclose(f);
        FILE* p = std::fopen((d + "/pw").c_str(), "w");
        std::fputs("benchmark passphrase\n", p);
        std::fclose(p);
        return d;
    }();
    return dir;
}

void BM_Job_Rc4_256MiB_CLI(benchmark::State& state) {
    const std::string dir = TmpfsDir();
    const std::string cli = LOCKVANE_CLI_PATH;
    long peakKiB = 0;
    for (auto _ : state) {
        std::vector<std::string> args = {cli,   "encrypt", "-f",        "-c",           "RC4",          "-H",
                                         "MD5", "-p",      dir + "/pw", dir + "/input", dir + "/output"};
        // argv points into the strings of args, so args must stay alive and unchanged until the
        // spawn. The list ends with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        auto start = std::chrono::steady_clock::now();
        pid_t pid;
        posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
        int status = 0;
        struct rusage ru {};
        // wait4 reports the usage of this one child, so the peak excludes the benchmark process
        // itself.
        wait4(pid, &status, 0, &ru);
        auto end = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("lockvane-cli failed");
        peakKiB = std::max(peakKiB, ru.ru_maxrss);
        // UseManualTime makes this the time that counts, so building the arguments is left out.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    unlink((dir + "/output").c_str());
    // Linux gives ru_maxrss in KiB, so 20480 becomes 20 MiB.
    state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
    SetThroughput(state, kJobBytes);
}
BENCHMARK(BM_Job_Rc4_256MiB_CLI)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Raw_Rc4_256MiB_InMemory(benchmark::State& state) {
    // The cipher alone over the same amount of data, in the engine's 8 MiB calls.
    std::vector<uint8_t> chunk = BenchData(0x800000);
    TDCP_rc4 rc4;
    rc4.Init(kKey, 128, nullptr);
    for (auto _ : state) {
        // 256 MiB in steps of 8 MiB is 32 calls per iteration, reusing one chunk in place.
        for (int64_t done = 0; done < kJobBytes; done += 0x800000)
            rc4.Encrypt(chunk.data(), chunk.data(), 0x800000);
        benchmark::ClobberMemory();
    }
    SetThroughput(state, kJobBytes);
}
BENCHMARK(BM_Raw_Rc4_256MiB_InMemory)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
