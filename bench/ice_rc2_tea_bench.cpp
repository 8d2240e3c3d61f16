// CBC throughput of RC2, the ICE family and the TEA variant over 64 KiB buffers. RC2 runs next to
// nettle's arctwo, libgcrypt's RFC2268 and OpenSSL's RC2 (legacy provider) at the same key length;
// nettle and OpenSSL are set to an effective key length of 1024 bits, as ours, and checked to give
// our bytes before timing (libgcrypt ties the effective length to the key length, so its bytes
// differ; its speed does not depend on it). ICE and the TEA variant have no peer. Every benchmark
// also reports cycles per byte ("cpb").
#include <gcrypt.h>
#include <nettle/arctwo.h>
#include <nettle/cbc.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/bench_util.h"
#include "crypto/blockciphers/ice.h"
#include "crypto/blockciphers/rc2.h"
#include "crypto/blockciphers/tea.h"

namespace {

const uint8_t kIV[8] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};

std::vector<uint8_t> BenchKey(size_t bytes) {
    std::vector<uint8_t> k(bytes);
    for (size_t i = 0; i < bytes; ++i)
        k[i] = static_cast<uint8_t>(i * 29 + 3);
    return k;
}

// The processor's clock in Hz as /proc/cpuinfo reports it (the first "cpu MHz" line).
double ClockHz() {
    static const double hz = [] {
        double mhz = 0;
        if (FILE* f = std::fopen("/proc/cpuinfo", "r")) {
            char line[256];
            while (std::fgets(line, sizeof(line), f))
                if (std::sscanf(line, "cpu MHz : %lf", &mhz) == 1)
                    break;
            std::fclose(f);
        }
        return mhz * 1e6;
    }();
    return hz;
}

double ThreadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs one pass of `op` over the buffer per iteration; reports MB/s and cycles per byte, from
// this thread's CPU time at the reported clock (on a shared machine wall time also counts the
// time other processes hold the core).
template <typename Op>
void RunCbc(benchmark::State& state, std::vector<uint8_t>& buf, Op op) {
    const double t0 = ThreadCpuSeconds();
    for (auto _ : state) {
        op(buf.data(), buf.size());
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    const double cpu = ThreadCpuSeconds() - t0;
    SetThroughput(state, buf.size());
    state.counters["cpb"] =
        cpu * ClockHz() / (static_cast<double>(state.iterations()) * static_cast<double>(buf.size()));
}

// ---- ours ----

template <typename Cipher>
void BM_Ours(benchmark::State& state, bool encrypt) {
    const uint32_t bits = static_cast<uint32_t>(state.range(0));
    const std::vector<uint8_t> key = BenchKey(bits / 8);
    Cipher c;
    c.Init(key.data(), bits, kIV);
    std::vector<uint8_t> buf = BenchData();
    RunCbc(state, buf, [&](uint8_t* p, size_t n) {
        if (encrypt)
            c.Encrypt(p, p, static_cast<uint32_t>(n));
        else
            c.Decrypt(p, p, static_cast<uint32_t>(n));
    });
}

void BM_OursRc2(benchmark::State& state, bool encrypt) {
    BM_Ours<TDCP_rc2>(state, encrypt);
}
void BM_OursThinIce(benchmark::State& state, bool encrypt) {
    BM_Ours<TDCP_thinice>(state, encrypt);
}
void BM_OursIce(benchmark::State& state, bool encrypt) {
    BM_Ours<TDCP_ice>(state, encrypt);
}
void BM_OursIce2(benchmark::State& state, bool encrypt) {
    BM_Ours<TDCP_ice2>(state, encrypt);
}
void BM_OursTea(benchmark::State& state, bool encrypt) {
    BM_Ours<TDCP_tea>(state, encrypt);
}

// ---- RC2 peers ----

void NettleCbc(const std::vector<uint8_t>& key, uint8_t* p, size_t n, bool encrypt) {
    arctwo_ctx ctx;
    arctwo_set_key_ekb(&ctx, key.size(), key.data(), 1024);
    uint8_t iv[8];
    std::memcpy(iv, kIV, 8);
    if (encrypt)
        cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(arctwo_encrypt), 8, iv, n, p, p);
    else
        cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(arctwo_decrypt), 8, iv, n, p, p);
}

void BM_Nettle(benchmark::State& state, bool encrypt) {
    const std::vector<uint8_t> key = BenchKey(static_cast<size_t>(state.range(0)) / 8);
    arctwo_ctx ctx;
    arctwo_set_key_ekb(&ctx, key.size(), key.data(), 1024);
    uint8_t iv[8];
    std::memcpy(iv, kIV, 8);
    std::vector<uint8_t> buf = BenchData();
    RunCbc(state, buf, [&](uint8_t* p, size_t n) {
        if (encrypt)
            cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(arctwo_encrypt), 8, iv, n, p, p);
        else
            cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(arctwo_decrypt), 8, iv, n, p, p);
    });
}

void BM_Gcrypt(benchmark::State& state, bool encrypt) {
    InitGcrypt();
    const std::vector<uint8_t> key = BenchKey(static_cast<size_t>(state.range(0)) / 8);
    gcry_cipher_hd_t h;
    gcry_cipher_open(&h, GCRY_CIPHER_RFC2268_128, GCRY_CIPHER_MODE_CBC, 0);
    gcry_cipher_setkey(h, key.data(), key.size());
    gcry_cipher_setiv(h, kIV, 8);
    std::vector<uint8_t> buf = BenchData();
    RunCbc(state, buf, [&](uint8_t* p, size_t n) {
        if (encrypt)
            gcry_cipher_encrypt(h, p, n, nullptr, 0);
        else
            gcry_cipher_decrypt(h, p, n, nullptr, 0);
    });
    gcry_cipher_close(h);
}

EVP_CIPHER_CTX* OpenSslRc2Cbc(const std::vector<uint8_t>& key, bool encrypt) {
    static EVP_CIPHER* rc2 = [] {
        if (!OSSL_PROVIDER_load(nullptr, "legacy") || !OSSL_PROVIDER_load(nullptr, "default"))
            return static_cast<EVP_CIPHER*>(nullptr);
        return EVP_CIPHER_fetch(nullptr, "RC2-CBC", nullptr);
    }();
    if (!rc2)
        return nullptr;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const int enc = encrypt ? 1 : 0;
    if (EVP_CipherInit_ex(ctx, rc2, nullptr, nullptr, nullptr, enc) != 1 ||
        EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_SET_RC2_KEY_BITS, 1024, nullptr) != 1 ||
        EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), kIV, enc) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        return nullptr;
    }
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    return ctx;
}

void BM_OpenSsl(benchmark::State& state, bool encrypt) {
    const std::vector<uint8_t> key = BenchKey(static_cast<size_t>(state.range(0)) / 8);
    EVP_CIPHER_CTX* ctx = OpenSslRc2Cbc(key, encrypt);
    if (!ctx) {
        state.SkipWithError("OpenSSL RC2-CBC unavailable (legacy provider)");
        return;
    }
    std::vector<uint8_t> buf = BenchData();
    RunCbc(state, buf, [&](uint8_t* p, size_t n) {
        int outl = 0;
        EVP_CipherUpdate(ctx, p, &outl, p, static_cast<int>(n));
    });
    EVP_CIPHER_CTX_free(ctx);
}

// Before any timing: nettle and OpenSSL at 1024 effective bits must produce our CBC bytes, so the
// comparison is between the same computation.
bool PeersAgree() {
    for (uint32_t bits : {128u, 512u}) {
        const std::vector<uint8_t> key = BenchKey(bits / 8);
        const std::vector<uint8_t> data = BenchData(4096);
        std::vector<uint8_t> ours = data, nettle = data, openssl = data;
        TDCP_rc2 c;
        c.Init(key.data(), bits, kIV);
        c.Encrypt(ours.data(), ours.data(), static_cast<uint32_t>(ours.size()));
        NettleCbc(key, nettle.data(), nettle.size(), true);
        EVP_CIPHER_CTX* ctx = OpenSslRc2Cbc(key, true);
        int outl = 0;
        if (!ctx || EVP_CipherUpdate(ctx, openssl.data(), &outl, openssl.data(), static_cast<int>(openssl.size())) != 1)
            return false;
        EVP_CIPHER_CTX_free(ctx);
        if (ours != nettle || ours != openssl)
            return false;
    }
    return true;
}

const bool kPeersChecked = [] {
    if (!PeersAgree()) {
        std::fprintf(stderr, "RC2 peers disagree with our CBC output; refusing to compare speeds\n");
        std::exit(1);
    }
    return true;
}();

}  // namespace

#define RC2_BENCH(fn, name)                                                                  \
    BENCHMARK_CAPTURE(fn, name##_cbc_encrypt, true)->Arg(128)->Arg(512)->ArgName("keybits"); \
    BENCHMARK_CAPTURE(fn, name##_cbc_decrypt, false)->Arg(128)->Arg(512)->ArgName("keybits");

RC2_BENCH(BM_OursRc2, RC2_ours)
RC2_BENCH(BM_Nettle, RC2_nettle)
RC2_BENCH(BM_Gcrypt, RC2_libgcrypt)
RC2_BENCH(BM_OpenSsl, RC2_openssl)

BENCHMARK_CAPTURE(BM_OursThinIce, ThinIce_cbc_encrypt, true)->Arg(64)->ArgName("keybits");
BENCHMARK_CAPTURE(BM_OursThinIce, ThinIce_cbc_decrypt, false)->Arg(64)->ArgName("keybits");
BENCHMARK_CAPTURE(BM_OursIce, Ice_cbc_encrypt, true)->Arg(64)->ArgName("keybits");
BENCHMARK_CAPTURE(BM_OursIce, Ice_cbc_decrypt, false)->Arg(64)->ArgName("keybits");
BENCHMARK_CAPTURE(BM_OursIce2, Ice2_cbc_encrypt, true)->Arg(128)->ArgName("keybits");
BENCHMARK_CAPTURE(BM_OursIce2, Ice2_cbc_decrypt, false)->Arg(128)->ArgName("keybits");
BENCHMARK_CAPTURE(BM_OursTea, Tea_cbc_encrypt, true)->Arg(128)->ArgName("keybits");
BENCHMARK_CAPTURE(BM_OursTea, Tea_cbc_decrypt, false)->Arg(128)->ArgName("keybits");
