// SPDX-License-Identifier: GPL-3.0-or-later
// Update throughput of every hash on 64 KiB buffers, each next to an independent implementation
// of the same algorithm in the same run: libgcrypt for MD4, MD5, RIPEMD-160, SHA-1, SHA-256,
// SHA-384, SHA-512 and Tiger, Crypto++ for RIPEMD-128 and mhash for HAVAL (libgcrypt has
// neither), and OpenSSL for MD4 (its legacy provider) and MD5. A table of ratios (ours / peer)
// follows the usual output.
//
// libgcrypt runs several of these on SHA-NI, SSSE3, AVX, AVX2 or BMI2 code where the processor
// has it. By default those paths are switched off so portable code is compared with portable
// code; with LOCKVANE_BENCH_GCRYPT_HW=1 in the environment they stay on and the peer figure is the
// accelerated one. The header line "gcrypt_hwf" shows which features libgcrypt used.
//
// mhash runs HAVAL twice: through its exported havalInit entry point, which takes the pass count
// (5 here, the same work as ours), and through its public MHASH_HAVAL256, which is the 3-pass
// variant and so does three fifths of the work per block.
#include <benchmark/benchmark.h>
#include <gcrypt.h>
#include <mhash.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cryptopp/ripemd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/ratio_reporter.h"
#include "crypto/registry.h"
#include "platform/Hex.h"

// mhash's HAVAL context functions; the context layout is private, so it gets ample room.
extern "C" {
int havalInit(void* hcp, mutils_word32 passes, mutils_word32 hashLength);
int havalUpdate(void* hcp, const mutils_word8* data, mutils_word32 length);
int havalFinal(void* hcp, mutils_word8* digest);
}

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

// mhash's HAVAL with 5 passes and a 256-bit digest, checked once against the published digest
// of the empty message before it is timed.
void BM_MhashHaval5(benchmark::State& state) {
    alignas(16) static unsigned char ctx[1024];
    uint8_t digest[32];
    static const char kEmpty[] = "BE417BB4DD5CFB76C7126F4F8EEB1553A449039307B1A3CD451DBFDC0FBBE330";
    havalInit(ctx, 5, 256);
    havalFinal(ctx, digest);
    if (HexText(digest, sizeof(digest), true) != kEmpty) {
        state.SkipWithError("mhash havalInit does not give HAVAL-256/5");
        return;
    }
    const auto data = BenchData();
    havalInit(ctx, 5, 256);
    for (auto _ : state) {
        havalUpdate(ctx, data.data(), static_cast<mutils_word32>(data.size()));
        benchmark::ClobberMemory();
    }
    havalFinal(ctx, digest);
    benchmark::DoNotOptimize(digest);
    SetThroughput(state, data.size());
    state.SetLabel("5 passes");
}

void BM_MhashHaval256Public(benchmark::State& state) {
    const auto data = BenchData();
    MHASH td = mhash_init(MHASH_HAVAL256);
    if (td == MHASH_FAILED) {
        state.SkipWithError("mhash_init failed");
        return;
    }
    for (auto _ : state) {
        mhash(td, data.data(), static_cast<mutils_word32>(data.size()));
        benchmark::ClobberMemory();
    }
    mhash_deinit(td, nullptr);
    SetThroughput(state, data.size());
    state.SetLabel("3 passes");
}

// OpenSSL's EVP digest, MD4 from the legacy provider.
void BM_OpenSSL(benchmark::State& state, const char* name) {
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    if (!md) {
        state.SkipWithError("OpenSSL digest unavailable");
        return;
    }
    const std::vector<uint8_t> data = BenchData();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex2(ctx, md, nullptr);
    for (auto _ : state) {
        EVP_DigestUpdate(ctx, data.data(), data.size());
        benchmark::ClobberMemory();
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, digest, &len);
    benchmark::DoNotOptimize(digest);
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
    SetThroughput(state, data.size());
}

std::function<void(benchmark::State&)> OpenSsl(const char* name) {
    return [name](benchmark::State& state) { BM_OpenSSL(state, name); };
}

struct Peer {
    const char* algorithm;  // the list name of our class
    std::string peerName;
    std::function<void(benchmark::State&)> run;
};

// libgcrypt's digest of the algorithm as a peer.
std::function<void(benchmark::State&)> Gcrypt(int algo) {
    return [algo](benchmark::State& state) { BM_Gcrypt(state, algo); };
}

}  // namespace

int main(int argc, char** argv) {
    const bool hardware = EnvFlag("LOCKVANE_BENCH_GCRYPT_HW");
    const std::string hwf = StartGcrypt(hardware);
    const std::string gcryptName = hardware ? "libgcrypt-hw" : "libgcrypt-sw";

    const char* haval = "Haval (256bit, 5 passes)";
    const std::vector<Peer> peers = {
        {"MD4", gcryptName, Gcrypt(GCRY_MD_MD4)},          {"MD4", "OpenSSL", OpenSsl("MD4")},
        {"MD5", gcryptName, Gcrypt(GCRY_MD_MD5)},          {"MD5", "OpenSSL", OpenSsl("MD5")},
        {"RipeMD-128", "Crypto++", BM_CryptoppRipemd128},  {"RipeMD-160", gcryptName, Gcrypt(GCRY_MD_RMD160)},
        {"SHA1", gcryptName, Gcrypt(GCRY_MD_SHA1)},        {"SHA256", gcryptName, Gcrypt(GCRY_MD_SHA256)},
        {"SHA384", gcryptName, Gcrypt(GCRY_MD_SHA384)},    {"SHA512", gcryptName, Gcrypt(GCRY_MD_SHA512)},
        {"Tiger", gcryptName, Gcrypt(GCRY_MD_TIGER1)},     {haval, "mhash-5-passes", BM_MhashHaval5},
        {haval, "mhash-3-passes", BM_MhashHaval256Public},
    };
    std::string previous;
    for (const Peer& p : peers) {
        const TDCP_hashclass* cls = FindHashClass(p.algorithm);
        if (!cls)
            continue;
        const std::string base = std::string("Update/") + p.algorithm + "/";
        if (p.algorithm != previous)
            benchmark::RegisterBenchmark((base + "ours").c_str(), BM_Ours, cls);
        previous = p.algorithm;
        benchmark::RegisterBenchmark((base + p.peerName).c_str(), p.run);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("gcrypt_hwf", hwf);
    benchmark::AddCustomContext("buffer_bytes", std::to_string(kBenchBytes));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-26s %12s %12s %-14s %7s\n", "hash", "ours MB/s", "peer MB/s", "peer", "ratio");
    for (const Peer& p : peers) {
        const std::string base = std::string("Update/") + p.algorithm + "/";
        const double ours = reporter.Rate(base + "ours");
        const double theirs = reporter.Rate(base + p.peerName);
        if (ours > 0 && theirs > 0)
            std::printf("%-26s %12.1f %12.1f %-14s %7.2f\n", p.algorithm, ours, theirs, p.peerName.c_str(),
                        ours / theirs);
    }
    return 0;
}
