// Update throughput of SHA-384, SHA-512, Tiger and HAVAL next to independent implementations of
// the same algorithms, in 64 KiB buffers.
//
// libgcrypt is measured on its portable code by default: its SSSE3/AVX/AVX2/BMI2/SHA-NI paths are
// switched off before initialisation. With LOCKVANE_GCRYPT_HWF=1 in the environment they stay on,
// which gives its accelerated figure in a second run.
//
// libgcrypt has no HAVAL. The peer is mhash: its exported havalInit entry point, which takes the
// pass count (5 here, the same work as ours), and its public MHASH_HAVAL256, which is the 3-pass
// variant and so does three fifths of the work per block.
#include <mhash.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_util.h"
#include "crypto/hashes/haval.h"
#include "crypto/hashes/sha512.h"
#include "crypto/hashes/tiger.h"

// mhash's HAVAL context functions; the context layout is private, so it gets ample room.
extern "C" {
int havalInit(void* hcp, mutils_word32 passes, mutils_word32 hashLength);
int havalUpdate(void* hcp, const mutils_word8* data, mutils_word32 length);
int havalFinal(void* hcp, mutils_word8* digest);
}

namespace {

bool GcryptAccelerated() {
    return EnvFlag("LOCKVANE_GCRYPT_HWF");
}

void InitGcryptForBench() {
    InitGcrypt(GcryptAccelerated());
}

template <typename Hash>
void BM_Ours(benchmark::State& state) {
    const auto data = BenchData();
    Hash h;
    h.Init();
    for (auto _ : state) {
        h.Update(data.data(), static_cast<uint32_t>(data.size()));
        benchmark::ClobberMemory();
    }
    uint8_t digest[64];
    h.Final(digest);
    benchmark::DoNotOptimize(digest);
    SetThroughput(state, data.size());
}

void BM_Libgcrypt(benchmark::State& state, int algo) {
    InitGcryptForBench();
    const auto data = BenchData();
    gcry_md_hd_t hd;
    if (gcry_md_open(&hd, algo, 0) != 0) {
        state.SkipWithError("gcry_md_open failed");
        return;
    }
    for (auto _ : state) {
        gcry_md_write(hd, data.data(), data.size());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(gcry_md_read(hd, algo));
    gcry_md_close(hd);
    SetThroughput(state, data.size());
    state.SetLabel(GcryptAccelerated() ? "accelerated" : "software");
}

// mhash's HAVAL with 5 passes and a 256-bit digest, checked once against the published digest
// of the empty message before it is timed.
void BM_MhashHaval5(benchmark::State& state) {
    alignas(16) static unsigned char ctx[1024];
    uint8_t digest[32];
    static const char kEmpty[] = "BE417BB4DD5CFB76C7126F4F8EEB1553A449039307B1A3CD451DBFDC0FBBE330";
    havalInit(ctx, 5, 256);
    havalFinal(ctx, digest);
    char hex[65];
    for (int i = 0; i < 32; ++i)
        std::snprintf(hex + 2 * i, 3, "%02X", digest[i]);
    if (std::strcmp(hex, kEmpty) != 0) {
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

}  // namespace

BENCHMARK_TEMPLATE(BM_Ours, TDCP_sha384)->Name("SHA384/ours");
BENCHMARK_CAPTURE(BM_Libgcrypt, sha384, GCRY_MD_SHA384)->Name("SHA384/libgcrypt");
BENCHMARK_TEMPLATE(BM_Ours, TDCP_sha512)->Name("SHA512/ours");
BENCHMARK_CAPTURE(BM_Libgcrypt, sha512, GCRY_MD_SHA512)->Name("SHA512/libgcrypt");
BENCHMARK_TEMPLATE(BM_Ours, TDCP_tiger)->Name("Tiger/ours");
BENCHMARK_CAPTURE(BM_Libgcrypt, tiger, GCRY_MD_TIGER1)->Name("Tiger/libgcrypt");
BENCHMARK_TEMPLATE(BM_Ours, TDCP_haval)->Name("Haval256-5/ours");
BENCHMARK(BM_MhashHaval5)->Name("Haval256-5/mhash-havalInit");
BENCHMARK(BM_MhashHaval256Public)->Name("Haval256-3/mhash-public");
