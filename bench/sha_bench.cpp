// SPDX-License-Identifier: GPL-3.0-or-later
// Update throughput of SHA-1, SHA-256, SHA-384 and SHA-512 on 64 KiB buffers: ours on the
// routine this processor gets and on the portable code (LOCKVANE_CPU=portable), next to
// OpenSSL's EVP digests with all their processor-specific code, in the same run. A table of
// ratios follows (medians with --benchmark_repetitions). The libgcrypt comparisons are in
// hash_update_bench.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/ratio_reporter.h"
#include "crypto/hashes/sha1.h"
#include "crypto/hashes/sha256.h"
#include "crypto/hashes/sha512.h"
#include "platform/CpuFeatures.h"

namespace {

// Our hash, Init-ed while the processor's features read as given: the routine is picked then.
template <typename Hash>
void BM_Ours(benchmark::State& state, bool portable) {
    const std::vector<uint8_t> data = BenchData();
    Hash h;
    if (portable) {
        setenv("LOCKVANE_CPU", "portable", 1);
        ReloadCpuFeatures();
    }
    h.Init();
    if (portable) {
        unsetenv("LOCKVANE_CPU");
        ReloadCpuFeatures();
    }
    for (auto _ : state) {
        h.Update(data.data(), static_cast<uint32_t>(data.size()));
        benchmark::ClobberMemory();
    }
    state.SetLabel(h.ImplementationName());
    uint8_t digest[64];
    h.Final(digest);
    benchmark::DoNotOptimize(digest);
    SetThroughput(state, data.size());
}

void BM_OpenSSL(benchmark::State& state, const char* name) {
    const std::vector<uint8_t> data = BenchData();
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!md || !ctx || !EVP_DigestInit_ex(ctx, md, nullptr)) {
        state.SkipWithError("OpenSSL digest unavailable");
    } else {
        for (auto _ : state) {
            EVP_DigestUpdate(ctx, data.data(), data.size());
            benchmark::ClobberMemory();
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(ctx, digest, &size);
        benchmark::DoNotOptimize(digest);
        SetThroughput(state, data.size());
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
}

struct Algorithm {
    std::string name;
    void (*ours)(benchmark::State&, bool);
    const char* openssl;
};

const std::vector<Algorithm> kAlgorithms = {
    {"SHA1", BM_Ours<TDCP_sha1>, "SHA1"},
    {"SHA256", BM_Ours<TDCP_sha256>, "SHA256"},
    {"SHA384", BM_Ours<TDCP_sha384>, "SHA384"},
    {"SHA512", BM_Ours<TDCP_sha512>, "SHA512"},
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> groups;
    for (const Algorithm& a : kAlgorithms) {
        groups.push_back(a.name);
        benchmark::RegisterBenchmark((a.name + "/ours").c_str(), a.ours, false);
        benchmark::RegisterBenchmark((a.name + "/ours-portable").c_str(), a.ours, true);
        benchmark::RegisterBenchmark((a.name + "/openssl").c_str(), BM_OpenSSL, a.openssl);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("buffer_bytes", std::to_string(kBenchBytes));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatios("64 KiB Update", groups, "ours", {"openssl"});
    reporter.PrintRatios("64 KiB Update", groups, "ours-portable", {"openssl"});
    return 0;
}
