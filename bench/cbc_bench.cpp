// SPDX-License-Identifier: GPL-3.0-or-later
// CBC throughput of the block ciphers other than Rijndael and Serpent (accelerated_cbc_bench
// covers their code paths): DES, Triple DES (128-, 160- and 192-bit keys), CAST-128, Blowfish,
// Twofish, RC2, the ICE family and the TEA variant over 64 KiB buffers transformed in place as the
// stream engine does, ours next to libgcrypt, nettle and OpenSSL (DES, CAST5, Blowfish and RC2
// from its legacy provider; it has no Twofish) for the same algorithm and key. No library
// implements ICE or this TEA variant: they run alone. RC2's peers are set to an effective key
// length of 1024 bits, as ours; libgcrypt ties the effective length to the key length, so its
// bytes differ (its speed does not) and it is timed unchecked. Every case also reports cycles per
// byte ("cpb").
// Each peer gets the key our key rule yields (Triple DES as K1|K2|K3, Twofish zero-filled to its
// length class) and must produce our CBC bytes, both ways, before anything is timed; a peer that
// cannot take the key (libgcrypt's Twofish takes only 128- and 256-bit keys) is listed as not
// compared. After the run a table gives every peer's MB/s and our ratio to it and to the fastest
// peer (medians with --benchmark_repetitions).
#include <gcrypt.h>
#include <nettle/arctwo.h>
#include <nettle/blowfish.h>
#include <nettle/cast128.h>
#include <nettle/cbc.h>
#include <nettle/des.h>
#include <nettle/twofish.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/ratio_reporter.h"
#include "crypto/registry.h"

namespace {

const uint8_t kIV[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                         0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78};

// One CBC pass in place over a buffer, continuing the chain from the previous pass.
using CbcPass = std::function<void(uint8_t*, size_t)>;

enum class KeyRule { AsIs, TripleDes, Twofish };

struct Algorithm {
    std::string name;      // as shown in the table
    std::string listName;  // our class in the list of algorithms
    uint32_t keyBits;      // the Size our component is given
    size_t blockBytes;
    KeyRule rule;             // how our key rule turns our key into the peers' key
    int (*gcryAlgo)(size_t);  // GCRY_CIPHER_* for a key of that many bytes; 0 when none
    const char* evpName;      // OpenSSL cipher name; null when it has none
    // nettle's key set-up and CBC pass for a key; null when it has none.
    CbcPass (*nettle)(const std::vector<uint8_t>& key, bool encrypt);
    // RC2's effective key length in bits, which the peers must be set to; 0 for other ciphers.
    int effectiveBits = 0;
    // libgcrypt computes other bytes at the same speed (its RC2 ties the effective length to the
    // key length), so it is timed without the agreement check.
    bool gcryptOwnBytes = false;
};

template <typename Ctx>
CbcPass NettleWith(std::shared_ptr<Ctx> ctx, nettle_cipher_func* enc, nettle_cipher_func* dec, size_t block,
                   bool encrypt) {
    auto iv = std::make_shared<std::vector<uint8_t>>(kIV, kIV + block);
    return [ctx, iv, enc, dec, block, encrypt](uint8_t* p, size_t n) {
        if (encrypt)
            cbc_encrypt(ctx.get(), enc, block, iv->data(), n, p, p);
        else
            cbc_decrypt(ctx.get(), dec, block, iv->data(), n, p, p);
    };
}

template <typename Ctx, typename SetKey, typename Enc, typename Dec>
CbcPass Nettle(const std::vector<uint8_t>& key, SetKey setKey, Enc enc, Dec dec, size_t block, bool encrypt) {
    auto ctx = std::make_shared<Ctx>();
    setKey(ctx.get(), key);
    return NettleWith(ctx, reinterpret_cast<nettle_cipher_func*>(enc), reinterpret_cast<nettle_cipher_func*>(dec),
                      block, encrypt);
}

CbcPass NettleDes(const std::vector<uint8_t>& key, bool encrypt) {
    return Nettle<des_ctx>(
        key, [](des_ctx* c, const std::vector<uint8_t>& k) { des_set_key(c, k.data()); }, des_encrypt, des_decrypt, 8,
        encrypt);
}

CbcPass NettleDes3(const std::vector<uint8_t>& key, bool encrypt) {
    return Nettle<des3_ctx>(
        key, [](des3_ctx* c, const std::vector<uint8_t>& k) { des3_set_key(c, k.data()); }, des3_encrypt, des3_decrypt,
        8, encrypt);
}

CbcPass NettleCast(const std::vector<uint8_t>& key, bool encrypt) {
    return Nettle<cast128_ctx>(
        key, [](cast128_ctx* c, const std::vector<uint8_t>& k) { cast5_set_key(c, k.size(), k.data()); },
        cast128_encrypt, cast128_decrypt, 8, encrypt);
}

CbcPass NettleBlowfish(const std::vector<uint8_t>& key, bool encrypt) {
    return Nettle<blowfish_ctx>(
        key, [](blowfish_ctx* c, const std::vector<uint8_t>& k) { blowfish_set_key(c, k.size(), k.data()); },
        blowfish_encrypt, blowfish_decrypt, 8, encrypt);
}

CbcPass NettleTwofish(const std::vector<uint8_t>& key, bool encrypt) {
    return Nettle<twofish_ctx>(
        key, [](twofish_ctx* c, const std::vector<uint8_t>& k) { twofish_set_key(c, k.size(), k.data()); },
        twofish_encrypt, twofish_decrypt, 16, encrypt);
}

CbcPass NettleRc2(const std::vector<uint8_t>& key, bool encrypt) {
    return Nettle<arctwo_ctx>(
        key, [](arctwo_ctx* c, const std::vector<uint8_t>& k) { arctwo_set_key_ekb(c, k.size(), k.data(), 1024); },
        arctwo_encrypt, arctwo_decrypt, 8, encrypt);
}

int GcryptNone(size_t) {
    return 0;
}
int GcryptRc2(size_t) {
    return GCRY_CIPHER_RFC2268_128;
}
int GcryptDes(size_t) {
    return GCRY_CIPHER_DES;
}
int GcryptDes3(size_t) {
    return GCRY_CIPHER_3DES;
}
int GcryptCast(size_t) {
    return GCRY_CIPHER_CAST5;
}
int GcryptBlowfish(size_t) {
    return GCRY_CIPHER_BLOWFISH;
}
int GcryptTwofish(size_t bytes) {
    return bytes == 16 ? GCRY_CIPHER_TWOFISH128 : bytes == 32 ? GCRY_CIPHER_TWOFISH : 0;
}

const std::vector<Algorithm>& Algorithms() {
    static const std::vector<Algorithm> list = [] {
        std::vector<Algorithm> l = {
            {"DES/64", "DES", 64, 8, KeyRule::AsIs, GcryptDes, "DES-CBC", NettleDes},
            {"3DES/128", "3DES", 128, 8, KeyRule::TripleDes, GcryptDes3, "DES-EDE3-CBC", NettleDes3},
            {"3DES/160", "3DES", 160, 8, KeyRule::TripleDes, GcryptDes3, "DES-EDE3-CBC", NettleDes3},
            {"3DES/192", "3DES", 192, 8, KeyRule::TripleDes, GcryptDes3, "DES-EDE3-CBC", NettleDes3},
            {"Cast128/128", "Cast128", 128, 8, KeyRule::AsIs, GcryptCast, "CAST5-CBC", NettleCast},
        };
        for (uint32_t bits : {128u, 160u, 192u, 256u, 384u, 448u})
            l.push_back({"Blowfish/" + std::to_string(bits), "Blowfish", bits, 8, KeyRule::AsIs, GcryptBlowfish,
                         "BF-CBC", NettleBlowfish});
        for (uint32_t bits : {128u, 160u, 192u, 256u})
            l.push_back({"Twofish/" + std::to_string(bits), "Twofish", bits, 16, KeyRule::Twofish, GcryptTwofish,
                         nullptr, NettleTwofish});
        for (uint32_t bits : {128u, 512u})
            l.push_back({"RC2/" + std::to_string(bits), "RC2", bits, 8, KeyRule::AsIs, GcryptRc2, "RC2-CBC", NettleRc2,
                         1024, true});
        // No library implements these; they run alone.
        l.push_back({"ThinIce/64", "Thin Ice", 64, 8, KeyRule::AsIs, GcryptNone, nullptr, nullptr});
        l.push_back({"Ice/64", "Ice", 64, 8, KeyRule::AsIs, GcryptNone, nullptr, nullptr});
        l.push_back({"Ice2/128", "Ice2", 128, 8, KeyRule::AsIs, GcryptNone, nullptr, nullptr});
        l.push_back({"Tea/128", "Tea", 128, 8, KeyRule::AsIs, GcryptNone, nullptr, nullptr});
        return l;
    }();
    return list;
}

std::vector<uint8_t> OurKey(const Algorithm& a) {
    std::vector<uint8_t> k(a.keyBits / 8);
    for (size_t i = 0; i < k.size(); ++i)
        k[i] = static_cast<uint8_t>(i * 29 + 3);
    return k;
}

// The key a peer is given: our key after our key rule.
std::vector<uint8_t> PeerKey(const Algorithm& a) {
    std::vector<uint8_t> k = OurKey(a);
    switch (a.rule) {
        case KeyRule::AsIs:
            break;
        case KeyRule::TripleDes:
            k.resize(24, 0);
            if (a.keyBits <= 128)
                std::copy_n(k.begin(), 8, k.begin() + 16);
            break;
        case KeyRule::Twofish:
            k.resize(a.keyBits <= 128 ? 16 : a.keyBits <= 192 ? 24 : 32, 0);
            break;
    }
    return k;
}

// ---- the implementations; each returns a pass, or nothing when it cannot run

CbcPass Ours(const Algorithm& a, bool encrypt) {
    std::shared_ptr<TDCP_blockcipher> c(dynamic_cast<TDCP_blockcipher*>(FindCipherClass(a.listName)->Create()));
    const std::vector<uint8_t> key = OurKey(a);
    c->Init(key.data(), a.keyBits, kIV);
    c->SetCipherMode(cmCBC);
    return [c, encrypt](uint8_t* p, size_t n) {
        if (encrypt)
            c->Encrypt(p, p, static_cast<uint32_t>(n));
        else
            c->Decrypt(p, p, static_cast<uint32_t>(n));
    };
}

CbcPass Gcrypt(const Algorithm& a, bool encrypt) {
    InitGcrypt();
    const std::vector<uint8_t> key = PeerKey(a);
    const int algo = a.gcryAlgo(key.size());
    gcry_cipher_hd_t h;
    if (algo == 0 || gcry_cipher_open(&h, algo, GCRY_CIPHER_MODE_CBC, 0))
        return {};
    if (gcry_cipher_setkey(h, key.data(), key.size())) {
        gcry_cipher_close(h);
        return {};
    }
    gcry_cipher_setiv(h, kIV, a.blockBytes);
    std::shared_ptr<gcry_cipher_hd_t> owner(new gcry_cipher_hd_t(h), [](gcry_cipher_hd_t* p) {
        gcry_cipher_close(*p);
        delete p;
    });
    return [owner, encrypt](uint8_t* p, size_t n) {
        if (encrypt)
            gcry_cipher_encrypt(*owner, p, n, nullptr, 0);
        else
            gcry_cipher_decrypt(*owner, p, n, nullptr, 0);
    };
}

CbcPass NettlePeer(const Algorithm& a, bool encrypt) {
    if (a.nettle == nullptr)
        return {};
    return a.nettle(PeerKey(a), encrypt);
}

CbcPass OpenSsl(const Algorithm& a, bool encrypt) {
    static const bool providers = OSSL_PROVIDER_load(nullptr, "legacy") && OSSL_PROVIDER_load(nullptr, "default");
    if (!providers || a.evpName == nullptr)
        return {};
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, a.evpName, nullptr);
    if (!cipher)
        return {};
    std::shared_ptr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const std::vector<uint8_t> key = PeerKey(a);
    const int enc = encrypt ? 1 : 0;
    const bool ok = EVP_CipherInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr, enc) == 1 &&
                    EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) == 1 &&
                    (a.effectiveBits == 0 ||
                     EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_SET_RC2_KEY_BITS, a.effectiveBits, nullptr) == 1) &&
                    EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.data(), kIV, enc) == 1;
    EVP_CIPHER_free(cipher);
    if (!ok)
        return {};
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    return [ctx](uint8_t* p, size_t n) {
        int outl = 0;
        EVP_CipherUpdate(ctx.get(), p, &outl, p, static_cast<int>(n));
    };
}

struct Implementation {
    std::string name;
    CbcPass (*make)(const Algorithm&, bool);
};

const std::vector<Implementation> kImplementations = {
    {"ours", Ours}, {"libgcrypt", Gcrypt}, {"nettle", NettlePeer}, {"openssl", OpenSsl}};

// Before any timing: every peer's CBC bytes, both ways, equal ours.
bool PeersAgree(const Algorithm& a, const Implementation& peer) {
    const std::vector<uint8_t> data = BenchData(4096);
    std::vector<uint8_t> ours = data, theirs = data;
    CbcPass mine = Ours(a, true), other = peer.make(a, true);
    if (!other)
        return false;
    mine(ours.data(), ours.size());
    other(theirs.data(), theirs.size());
    if (ours != theirs)
        return false;
    CbcPass back = peer.make(a, false);
    back(theirs.data(), theirs.size());
    return theirs == data;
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

// One pass over the buffer per iteration; reports MB/s and cycles per byte ("cpb"), the latter
// from this thread's CPU time at the reported clock (on a shared machine wall time also counts
// the time other processes hold the core).
void RunPass(benchmark::State& state, CbcPass pass) {
    if (!pass) {
        state.SkipWithError("unavailable");
        return;
    }
    std::vector<uint8_t> buf = BenchData();
    const double t0 = ThreadCpuSeconds();
    for (auto _ : state) {
        pass(buf.data(), buf.size());
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    const double cpu = ThreadCpuSeconds() - t0;
    SetThroughput(state, buf.size());
    state.counters["cpb"] =
        cpu * ClockHz() / (static_cast<double>(state.iterations()) * static_cast<double>(buf.size()));
}

std::string BenchName(const Algorithm& a, const Implementation& impl, bool encrypt) {
    return a.name + "/cbc_" + (encrypt ? "encrypt" : "decrypt") + "/" + impl.name;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> unavailable;
    for (const Algorithm& a : Algorithms()) {
        const bool hasPeers = a.nettle != nullptr || a.evpName != nullptr;
        for (const Implementation& impl : kImplementations) {
            if (impl.name != "ours") {
                if (!hasPeers)
                    continue;
                const bool unchecked = impl.name == "libgcrypt" && a.gcryptOwnBytes;
                if (!unchecked && !PeersAgree(a, impl)) {
                    unavailable.push_back(a.name + " " + impl.name);
                    continue;
                }
            }
            for (bool encrypt : {true, false})
                benchmark::RegisterBenchmark(
                    BenchName(a, impl, encrypt).c_str(),
                    [a, impl, encrypt](benchmark::State& s) { RunPass(s, impl.make(a, encrypt)); });
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const std::string& u : unavailable)
        std::printf("not compared (unavailable or different bytes): %s\n", u.c_str());
    std::printf("\n%-14s %-8s %9s %24s %24s %24s %12s\n", "algorithm", "CBC", "ours MB/s", "libgcrypt MB/s (ratio)",
                "nettle MB/s (ratio)", "openssl MB/s (ratio)", "vs fastest");
    for (const Algorithm& a : Algorithms())
        for (bool encrypt : {true, false}) {
            auto rate = [&](const Implementation& impl) { return reporter.Rate(BenchName(a, impl, encrypt)); };
            const double ours = rate(kImplementations[0]);
            if (ours == 0)
                continue;
            std::printf("%-14s %-8s %9.1f", a.name.c_str(), encrypt ? "encrypt" : "decrypt", ours);
            double fastest = 0;
            for (size_t i = 1; i < kImplementations.size(); ++i) {
                const double peer = rate(kImplementations[i]);
                fastest = std::max(fastest, peer);
                if (peer > 0)
                    std::printf(" %14.1f (%5.2fx)", peer, ours / peer);
                else
                    std::printf(" %24s", "-");
            }
            if (fastest > 0)
                std::printf(" %11.2fx\n", ours / fastest);
            else
                std::printf(" %12s\n", "-");
        }
    return 0;
}
