// SPDX-License-Identifier: GPL-3.0-or-later
// The plausibility verdict: time per head (noise and real data of several kinds, 64 KiB and
// shorter) next to libmagic's magic_buffer on the same bytes in the same run; the false-positive
// rate on 10^6 random heads of each of 16, 64, 512 and 4096 bytes (counters looked_real, unknown
// and max_bits: the most evidence any noise head reached); and, after the benchmarks, the
// recognition rate on the test fixtures and on the files installed under /usr at several head
// lengths.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "verdict/MagicDescription.h"
#include "verdict/Verdict.h"

namespace {

// xoshiro256**: fast enough that drawing the noise costs little next to judging it.
class TNoise {
public:
    // Expands the seed into four state words with splitmix64 steps. Its mixing maps different
    // inputs to different outputs, so the four words differ and the state cannot be all zero, from
    // which the generator would never leave. The same seed gives the same noise in each run.
    explicit TNoise(uint64_t seed) {
        for (auto& s : fState) {
            seed += 0x9E3779B97F4A7C15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            s = z ^ (z >> 31);
        }
    }
    uint64_t Next() {
        // Both values come from the old fState[1], so they must be computed before the updates
        // below, which also depend on their order.
        const uint64_t result = Rotl(fState[1] * 5, 7) * 9, t = fState[1] << 17;
        fState[2] ^= fState[0];
        fState[3] ^= fState[1];
        fState[1] ^= fState[2];
        fState[0] ^= fState[3];
        fState[2] ^= t;
        fState[3] = Rotl(fState[3], 45);
        return result;
    }
    void Fill(std::vector<uint8_t>& v) {
        // Copies eight bytes per draw and cuts the last copy to what is left: a 12-byte vector
        // takes 8 bytes, then 4.
        for (size_t i = 0; i < v.size(); i += 8) {
            const uint64_t r = Next();
            std::memcpy(v.data() + i, &r, std::min<size_t>(8, v.size() - i));
        }
    }

private:
    // k must be from 1 to 63, as a shift by 64 is undefined; the callers pass 7 and 45.
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t fState[4];
};

// Returns up to max bytes from the start of the file. A shorter file gives a shorter vector, and
// one that cannot be opened gives an empty vector and no error.
std::vector<uint8_t> ReadHead(const std::string& path, size_t max = kVerdictHeadBytes) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> head(max);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(max));
    head.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
    return head;
}

// ---- time per head ----

void BM_Verdict_Noise(benchmark::State& state) {
    TNoise noise(1);
    // The 64 heads are filled before timing starts and then judged in turn, so the time is an
    // average over different noise and not the cost of one head.
    std::vector<std::vector<uint8_t>> heads(64, std::vector<uint8_t>(static_cast<size_t>(state.range(0))));
    for (auto& h : heads)
        noise.Fill(h);
    size_t i = 0;
    for (auto _ : state) {
        const auto& h = heads[i++ % heads.size()];
        benchmark::DoNotOptimize(JudgeDecryption(h.data(), h.size()));
    }
}
BENCHMARK(BM_Verdict_Noise)->Arg(16)->Arg(512)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);

void BM_Libmagic_Noise(benchmark::State& state) {
    TNoise noise(1);
    // With the same seed and length, this is the first of the 64 heads that BM_Verdict_Noise
    // judges.
    std::vector<uint8_t> head(static_cast<size_t>(state.range(0)));
    noise.Fill(head);
    for (auto _ : state)
        benchmark::DoNotOptimize(verdict::MagicDescription(head.data(), head.size()));
}
BENCHMARK(BM_Libmagic_Noise)->Arg(16)->Arg(512)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);

// Real heads of 64 KiB (or the whole file): judged without and with the description, and
// libmagic alone on the same bytes.
const char* const kRealFiles[] = {"english.txt", "chinese-utf16be.txt", "russian-cp1251.txt", "/bin/ls", "image.png",
                                  "text.gz",     "database.sqlite",     "records.bin"};

// Declared early because RealHead needs it; the definition stands with the recognition code below.
std::string FixtureDir();

std::vector<uint8_t> RealHead(const std::string& name) {
    return ReadHead(name[0] == '/' ? name : FixtureDir() + "/" + name);
}

// Registers three benchmarks per file under names that PrintTimes builds again to look up the
// results, so the prefixes must change in both places. "/bin/ls" is registered as "ls". Each
// lambda keeps only the pointer to a string literal and reads the head when it runs, before the
// timed loop, so registering does not create the fixtures.
void RegisterRealBenchmarks() {
    for (const char* file : kRealFiles) {
        const std::string name = std::filesystem::path(file).filename().string();
        benchmark::RegisterBenchmark(("BM_Verdict_Real/" + name).c_str(), [file](benchmark::State& s) {
            const auto head = RealHead(file);
            for (auto _ : s)
                benchmark::DoNotOptimize(JudgeDecryption(head.data(), head.size(), false));
            s.counters["bytes"] = static_cast<double>(head.size());
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_VerdictDescribed_Real/" + name).c_str(), [file](benchmark::State& s) {
            const auto head = RealHead(file);
            for (auto _ : s)
                benchmark::DoNotOptimize(JudgeDecryption(head.data(), head.size(), true));
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_Libmagic_Real/" + name).c_str(), [file](benchmark::State& s) {
            const auto head = RealHead(file);
            for (auto _ : s)
                benchmark::DoNotOptimize(verdict::MagicDescription(head.data(), head.size()));
        })->Unit(benchmark::kMicrosecond);
    }
}

// ---- false positives on noise ----

void BM_NoiseFalsePositives(benchmark::State& state) {
    // A seed that depends on the length gives each head size its own repeatable noise.
    TNoise noise(static_cast<uint64_t>(state.range(0)) * 1000003);
    std::vector<uint8_t> head(static_cast<size_t>(state.range(0)));
    // maxBits starts far below zero so that a negative score can still become the maximum.
    double real = 0, unknown = 0, maxBits = -1e300;
    for (auto _ : state) {
        noise.Fill(head);
        const TVerdict v = JudgeDecryption(head.data(), head.size());
        real += v.Plausible;
        unknown += v.Kind == TVerdictKind::Unknown;
        maxBits = std::max(maxBits, v.Score);
    }
    state.counters["heads"] = static_cast<double>(state.iterations());
    state.counters["looked_real"] = real;
    state.counters["unknown"] = unknown;
    state.counters["max_bits"] = maxBits;
}
// The fixed iteration count makes each run judge exactly 10^6 heads, so the counters are counts
// out of a million. Drawing the noise is part of the measured time.
BENCHMARK(BM_NoiseFalsePositives)
    ->Arg(16)
    ->Arg(64)
    ->Arg(512)
    ->Arg(4096)
    ->Iterations(1000000)
    ->Unit(benchmark::kMicrosecond);

// ---- the summary table ----

// CPU time per call in microseconds (the benchmarks' unit), by benchmark name.
std::optional<double> CpuMicros(const benchmark::BenchmarkReporter::Run& r) {
    // The adjusted time is per iteration and in the unit the benchmark was registered with. It is
    // microseconds only because each registration here sets that unit.
    return r.GetAdjustedCPUTime();
}

void PrintTimes(const MedianReporter& reporter) {
    auto time = [&](const std::string& name) { return reporter.Value(name); };
    std::printf("\nCPU microseconds per head; ratio = verdict / libmagic's magic_buffer on the same bytes\n");
    std::printf("%-22s %10s %14s %10s %8s\n", "head", "verdict", "+description", "libmagic", "ratio");
    for (const char* length : {"16", "512", "4096", "65536"}) {
        // The library appends the argument to a benchmark's name, as in "BM_Verdict_Noise/16".
        const double ours = time(std::string("BM_Verdict_Noise/") + length);
        const double magic = time(std::string("BM_Libmagic_Noise/") + length);
        // A row needs both times to be positive, which also keeps the ratio from dividing by zero.
        // 5 against 50 microseconds prints as 0.100.
        if (ours > 0 && magic > 0)
            std::printf("%-22s %10.1f %14s %10.1f %8.3f\n", (std::string("noise ") + length).c_str(), ours, "-", magic,
                        ours / magic);
    }
    for (const char* file : kRealFiles) {
        const std::string name = std::filesystem::path(file).filename().string();
        const double ours = time("BM_Verdict_Real/" + name), described = time("BM_VerdictDescribed_Real/" + name),
                     magic = time("BM_Libmagic_Real/" + name);
        if (ours > 0 && magic > 0)
            std::printf("%-22s %10.1f %14.1f %10.1f %8.3f\n", name.c_str(), ours, described, magic, ours / magic);
    }
}

// ---- recognition ----

std::string FixtureDir() {
    // The initialiser runs once, on the first call, and later calls return the same path. Old
    // fixtures are deleted first so that leftovers are not counted. If the command fails, the path
    // is returned all the same: ReadHead then gives empty heads for missing files.
    static const std::string dir = [] {
        const std::string d = std::filesystem::temp_directory_path().string() + "/lockvane-verdict-bench-fixtures";
        std::filesystem::remove_all(d);
        const std::string command = std::string(LOCKVANE_PYTHON) + " " + LOCKVANE_VERDICT_FIXTURES + " " + d;
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not make the fixtures: %s\n", command.c_str());
        return d;
    }();
    return dir;
}

// Regular files under a folder, in a fixed order, at most `limit`, skipping empty ones.
std::vector<std::string> FilesUnder(const std::string& root, size_t limit) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root, std::filesystem::directory_options::skip_permission_denied, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        // is_regular_file follows links, so the separate link test is what keeps linked files out
        // of the list.
        if (it->is_regular_file(ec) && !it->is_symlink(ec) && it->file_size(ec) > 0)
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    // An even spread over the tree when there are more than the limit.
    if (files.size() > limit) {
        std::vector<std::string> spread;
        // With 50000 files and a limit of 20000 the picks are 0, 2, 5 and so on up to 49997. A
        // limit of 0 leaves the list empty.
        for (size_t i = 0; i < limit; ++i)
            spread.push_back(files[i * files.size() / limit]);
        files.swap(spread);
    }
    return files;
}

void PrintRecognition(const char* title, const std::vector<std::string>& files) {
    const size_t lengths[] = {16, 64, 512, 4096, kVerdictHeadBytes};
    std::printf(
        "\n%s: %zu files; recognised = judged real (files at least as long as the head; the last\n"
        "row takes 64 KiB or the whole file)\n",
        title, files.size());
    std::printf("%8s %10s %10s %9s %8s %8s\n", "head", "files", "real", "rate", "unknown", "noise");
    std::map<std::string, int> missed;
    for (size_t length : lengths) {
        size_t total = 0, real = 0, unknown = 0;
        for (const std::string& path : files) {
            const auto head = ReadHead(path, length);
            // A file too short for this length is left out of the row, so the rows can have
            // different totals. The last row accepts files of any length.
            if (head.size() < length && length != kVerdictHeadBytes)
                continue;
            const TVerdict v = JudgeDecryption(head.data(), head.size(), false);
            ++total;
            real += v.Plausible;
            unknown += v.Kind == TVerdictKind::Unknown;
            // Misses are grouped by head length and description, so one file can be counted at
            // several lengths. The description is fetched only for these misses, since the verdict
            // was asked for without it.
            if (!v.Plausible && length >= 512) {
                const std::string what = verdict::MagicDescription(head.data(), head.size());
                ++missed[std::to_string(length) + ": " + (what.empty() ? "data" : what).substr(0, 48)];
            }
        }
        const std::string label = length == kVerdictHeadBytes ? "whole" : std::to_string(length);
        // The last column is what remains of the total after the real and unknown heads.
        std::printf("%8s %10zu %10zu %8.4f%% %8zu %8zu\n", label.c_str(), total, real,
                    total ? 100.0 * real / total : 0.0, unknown, total - real - unknown);
    }
    if (!missed.empty()) {
        std::printf("not recognised from heads of 512 bytes or more, by head and libmagic's description:\n");
        for (const auto& [what, count] : missed)
            std::printf("  %5d  %s\n", count, what.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterRealBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianReporter reporter(&CpuMicros);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTimes(reporter);

    PrintRecognition("Test fixtures", FilesUnder(FixtureDir(), 1000));
    // Unset means 20000 files. Text that does not start with a number converts to 0, which gives
    // an empty list.
    const char* limit = std::getenv("LOCKVANE_BENCH_CORPUS_FILES");
    PrintRecognition("Files under /usr", FilesUnder("/usr", limit ? std::strtoul(limit, nullptr, 10) : 20000));
    return 0;
}
