// SPDX-License-Identifier: GPL-3.0-or-later
// One 64 KiB segment of the authenticated format on one core: counter mode over the cipher's
// batch entry and the HMAC tag (TSegmentEngine::Seal), next to the same construction from
// nettle (all three ciphers) and OpenSSL (AES) in the same process. The file job runs these on
// every core the process may use; the whole-process comparison with age is
// bench/authenticated_vs_age.sh.
#include <benchmark/benchmark.h>
#include <nettle/aes.h>
#include <nettle/ctr.h>
#include <nettle/hmac.h>
#include <nettle/serpent.h>
#include <nettle/twofish.h>
#include <openssl/evp.h>
#include <openssl/core_names.h>
#include <openssl/params.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/ratio_reporter.h"
#include "job/AuthenticatedFormat.h"

namespace {

constexpr size_t kSegment = auth::kSegmentPlain;
const uint8_t kKey[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
const uint8_t kNonce[7] = {9, 8, 7, 6, 5, 4, 3};

void BM_Ours(benchmark::State& state, uint8_t cipherId, uint8_t hashId) {
    auth::TSegmentEngine engine(*auth::CipherForId(cipherId), kKey, 32, *auth::HashForId(hashId), kKey, 32, kNonce);
    std::vector<uint8_t> data = BenchData(kSegment), out(kSegment);
    uint8_t tag[32];
    uint32_t index = 0;
    for (auto _ : state) {
        engine.Seal(index++, false, data.data(), kSegment, out.data(), tag);
        benchmark::DoNotOptimize(tag);
    }
    SetThroughput(state, kSegment);
}

template <typename Ctx, void (*SetKey)(Ctx*, const uint8_t*), void (*Encrypt)(const Ctx*, size_t, uint8_t*, const uint8_t*)>
void BM_Nettle(benchmark::State& state) {
    Ctx ctx;
    SetKey(&ctx, kKey);
    hmac_sha256_ctx mac;
    hmac_sha256_set_key(&mac, 32, kKey);
    std::vector<uint8_t> data = BenchData(kSegment), out(kSegment);
    uint8_t tag[32];
    uint32_t index = 0;
    for (auto _ : state) {
        uint8_t iv[16] = {};
        std::memcpy(iv, kNonce, 7);
        iv[10] = static_cast<uint8_t>(index++);
        uint8_t counter[16];
        std::memcpy(counter, iv, 16);
        ctr_crypt(&ctx, reinterpret_cast<nettle_cipher_func*>(Encrypt), 16, counter, kSegment, out.data(), data.data());
        hmac_sha256_update(&mac, 16, iv);
        hmac_sha256_update(&mac, kSegment, out.data());
        hmac_sha256_digest(&mac, 32, tag);
        benchmark::DoNotOptimize(tag);
    }
    SetThroughput(state, kSegment);
}

void SerpentKey(serpent_ctx* c, const uint8_t* k) { serpent256_set_key(c, k); }
void TwofishKey(twofish_ctx* c, const uint8_t* k) { twofish256_set_key(c, k); }
void AesKey(aes256_ctx* c, const uint8_t* k) { aes256_set_encrypt_key(c, k); }

void BM_OpenSSL(benchmark::State& state) {
    std::vector<uint8_t> data = BenchData(kSegment), out(kSegment);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* mac = EVP_MAC_CTX_new(hmac);
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    uint8_t tag[32];
    size_t tagLen = 0;
    uint32_t index = 0;
    for (auto _ : state) {
        uint8_t iv[16] = {};
        std::memcpy(iv, kNonce, 7);
        iv[10] = static_cast<uint8_t>(index++);
        int len = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, kKey, iv);
        EVP_EncryptUpdate(ctx, out.data(), &len, data.data(), static_cast<int>(kSegment));
        EVP_MAC_init(mac, kKey, 32, params);
        EVP_MAC_update(mac, iv, 16);
        EVP_MAC_update(mac, out.data(), kSegment);
        EVP_MAC_final(mac, tag, &tagLen, sizeof tag);
        benchmark::DoNotOptimize(tag);
    }
    EVP_MAC_CTX_free(mac);
    EVP_MAC_free(hmac);
    EVP_CIPHER_CTX_free(ctx);
    SetThroughput(state, kSegment);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("Rijndael-SHA256/ours", BM_Ours, 1, 1);
    benchmark::RegisterBenchmark("Rijndael-SHA256/nettle", BM_Nettle<aes256_ctx, AesKey, aes256_encrypt>);
    benchmark::RegisterBenchmark("Rijndael-SHA256/openssl", BM_OpenSSL);
    benchmark::RegisterBenchmark("Serpent-SHA256/ours", BM_Ours, 2, 1);
    benchmark::RegisterBenchmark("Serpent-SHA256/nettle", BM_Nettle<serpent_ctx, SerpentKey, serpent_encrypt>);
    benchmark::RegisterBenchmark("Twofish-SHA256/ours", BM_Ours, 3, 1);
    benchmark::RegisterBenchmark("Twofish-SHA256/nettle", BM_Nettle<twofish_ctx, TwofishKey, twofish_encrypt>);
    benchmark::RegisterBenchmark("Rijndael-SHA512/ours", BM_Ours, 1, 2);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatios("64 KiB segment, 1 core", {"Rijndael-SHA256", "Serpent-SHA256", "Twofish-SHA256"}, "ours",
                         {"nettle", "openssl"});
    return 0;
}
