// Update throughput of RIPEMD-128, RIPEMD-160, SHA-1 and SHA-256 on 64 KiB buffers, each next to
// an independent implementation of the same algorithm in the same run: libgcrypt for RIPEMD-160,
// SHA-1 and SHA-256, Crypto++ for RIPEMD-128 (libgcrypt has none). A table of ratios (ours /
// peer) follows the usual output.
//
// libgcrypt runs SHA-1 and SHA-256 on SHA-NI, SSSE3, AVX or AVX2 code where the processor has it.
// By default those paths are switched off so portable code is compared with portable code; with
// LOCKVANE_BENCH_GCRYPT_HW=1 in the environment they stay on and the peer figure is the
// accelerated one. The header line "gcrypt_hwf" shows which features libgcrypt used.
#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include <cryptopp/ripemd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/ratio_reporter.h"
#include "crypto/registry.h"

namespace {

// Must run before anything else touches libgcrypt: feature switches only count before
// initialisation.
std::string StartGcrypt(bool hardware) {
    InitGcrypt(hardware);
    // The feature list libgcrypt ended up with, from its configuration report.
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    gcry_control(GCRYCTL_PRINT_CONFIG, f);
    std::fclose(f);
    std::string hwf = "?";
    const char* line = std::strstr(text, "\nhwflist:");
    if (line) {
        const char* end = std::strchr(line + 1, '\n');
        hwf = std::string(line + 9, end ? end : line + std::strlen(line));
    }
    std::free(text);
    return hwf.empty() ? "(none)" : hwf;
}

void BM_Ours(benchmark::State& state, const TDCP_hashclass* cls) {
    const std::vector<uint8_t> data = BenchData();
    std::unique_ptr<TDCP_hash> h(cls->Create());
    h->Init();
    for (auto _ : state) {
        h->Update(data.data(), static_cast<uint32_t>(data.size()));
        benchmark::ClobberMemory();
    }
    std::vector<uint8_t> digest(static_cast<size_t>(cls->GetHashSize() / 8));
    h->Final(digest.data());
    benchmark::DoNotOptimize(digest.data());
    SetThroughput(state, data.size());
}

void BM_Gcrypt(benchmark::State& state, int algo) {
    const std::vector<uint8_t> data = BenchData();
    gcry_md_hd_t h;
    if (gcry_md_open(&h, algo, 0) != 0) {
        state.SkipWithError("gcry_md_open failed");
        return;
    }
    for (auto _ : state) {
        gcry_md_write(h, data.data(), data.size());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(gcry_md_read(h, algo));
    gcry_md_close(h);
    SetThroughput(state, data.size());
}

void BM_CryptoppRipemd128(benchmark::State& state) {
    const std::vector<uint8_t> data = BenchData();
    CryptoPP::RIPEMD128 h;
    for (auto _ : state) {
        h.Update(data.data(), data.size());
        benchmark::ClobberMemory();
    }
    uint8_t digest[CryptoPP::RIPEMD128::DIGESTSIZE];
    h.Final(digest);
    benchmark::DoNotOptimize(digest);
    SetThroughput(state, data.size());
}

struct Peer {
    const char* algorithm;  // the list name of our class
    std::string peerName;
    void (*run)(benchmark::State&, int);
    int algo;
};

}  // namespace

int main(int argc, char** argv) {
    const bool hardware = EnvFlag("LOCKVANE_BENCH_GCRYPT_HW");
    const std::string hwf = StartGcrypt(hardware);
    const std::string gcryptName = hardware ? "libgcrypt-hw" : "libgcrypt-sw";

    const std::vector<Peer> peers = {
        {"RipeMD-128", "Crypto++", nullptr, 0},
        {"RipeMD-160", gcryptName, BM_Gcrypt, GCRY_MD_RMD160},
        {"SHA1", gcryptName, BM_Gcrypt, GCRY_MD_SHA1},
        {"SHA256", gcryptName, BM_Gcrypt, GCRY_MD_SHA256},
    };
    for (const Peer& p : peers) {
        const TDCP_hashclass* cls = FindHashClass(p.algorithm);
        if (!cls)
            continue;
        const std::string base = std::string("Update/") + p.algorithm + "/";
        benchmark::RegisterBenchmark((base + "ours").c_str(), BM_Ours, cls);
        if (p.run)
            benchmark::RegisterBenchmark((base + p.peerName).c_str(), p.run, p.algo);
        else
            benchmark::RegisterBenchmark((base + p.peerName).c_str(), BM_CryptoppRipemd128);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("gcrypt_hwf", hwf);
    benchmark::AddCustomContext("buffer_bytes", std::to_string(kBenchBytes));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-12s %12s %12s %-14s %7s\n", "hash", "ours MB/s", "peer MB/s", "peer", "ratio");
    for (const Peer& p : peers) {
        const std::string base = std::string("Update/") + p.algorithm + "/";
        const double ours = reporter.Rate(base + "ours");
        const double theirs = reporter.Rate(base + p.peerName);
        if (ours > 0 && theirs > 0)
            std::printf("%-12s %12.1f %12.1f %-14s %7.2f\n", p.algorithm, ours, theirs, p.peerName.c_str(),
                        ours / theirs);
    }
    return 0;
}
