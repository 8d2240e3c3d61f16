// SPDX-License-Identifier: GPL-3.0-or-later
// RC4 over 64 KiB buffers next to libgcrypt, nettle and OpenSSL (legacy provider) with the same
// 128-bit key, in the same run.
#include <benchmark/benchmark.h>
#include <gcrypt.h>
#include <nettle/arcfour.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>

#include "bench/bench_util.h"
#include "crypto/cipher/rc4.h"

namespace {

// Shared by all four benchmarks. Our Init takes its length in bits (128), libgcrypt and nettle in
// bytes (16).
const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void BM_RC4_Lockvane(benchmark::State& state) {
    auto data = BenchData();
    TDCP_rc4 rc4;
    // Keyed once outside the loop, so key setup is not timed. RC4 takes no IV, hence the null.
    rc4.Init(kKey, 128, nullptr);
    for (auto _ : state) {
        // Works in place: each pass continues the keystream over the previous pass's output, so
        // the data changes but the work per pass does not.
        rc4.Encrypt(data.data(), data.data(), static_cast<uint32_t>(data.size()));
        benchmark::ClobberMemory();
    }
    SetThroughput(state, data.size());
}
BENCHMARK(BM_RC4_Lockvane);

void BM_RC4_libgcrypt(benchmark::State& state) {
    InitGcrypt();
    auto data = BenchData();
    gcry_cipher_hd_t h;
    // RC4 has no blocks to chain, so libgcrypt accepts it only in stream mode.
    gcry_cipher_open(&h, GCRY_CIPHER_ARCFOUR, GCRY_CIPHER_MODE_STREAM, 0);
    gcry_cipher_setkey(h, kKey, 16);
    for (auto _ : state) {
        gcry_cipher_encrypt(h, data.data(), data.size(), nullptr, 0);
        benchmark::ClobberMemory();
    }
    gcry_cipher_close(h);
    SetThroughput(state, data.size());
}
BENCHMARK(BM_RC4_libgcrypt);

void BM_RC4_nettle(benchmark::State& state) {
    auto data = BenchData();
    arcfour_ctx ctx;
    arcfour_set_key(&ctx, 16, kKey);
    for (auto _ : state) {
        // The arguments run length, destination, source.
        arcfour_crypt(&ctx, data.size(), data.data(), data.data());
        benchmark::ClobberMemory();
    }
    SetThroughput(state, data.size());
}
BENCHMARK(BM_RC4_nettle);

void BM_RC4_OpenSSL(benchmark::State& state) {
    OSSL_PROVIDER_load(nullptr, "legacy");
    // Loading a provider explicitly stops OpenSSL from loading the default one by itself, so it is
    // named too.
    OSSL_PROVIDER_load(nullptr, "default");
    auto data = BenchData();
    EVP_CIPHER* rc4 = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    if (!rc4) {
        state.SkipWithError("OpenSSL has no RC4 (legacy provider missing)");
        return;
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // No key length is passed: OpenSSL's RC4 defaults to 16 bytes, which matches kKey.
    EVP_EncryptInit_ex2(ctx, rc4, kKey, nullptr, nullptr);
    int outl = 0;
    for (auto _ : state) {
        // A stream cipher holds nothing back, so outl equals the input size and no final call is
        // needed.
        EVP_EncryptUpdate(ctx, data.data(), &outl, data.data(), static_cast<int>(data.size()));
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(rc4);
    SetThroughput(state, data.size());
}
BENCHMARK(BM_RC4_OpenSSL);

}  // namespace
