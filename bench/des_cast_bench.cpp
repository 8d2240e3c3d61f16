// CBC throughput of DES, Triple DES (128-, 160- and 192-bit keys) and CAST-128 over 64 KiB buffers,
// ours next to libgcrypt, nettle and OpenSSL (DES and CAST5 from its legacy provider) for the same
// algorithm and key. Each peer gets the keys our key rule yields (Triple DES as K1|K2|K3) and must
// produce our CBC bytes before anything is timed. After the run a table gives every peer's MB/s
// and our ratio to it and to the fastest peer (medians with --benchmark_repetitions).
#include <gcrypt.h>
#include <nettle/cast128.h>
#include <nettle/cbc.h>
#include <nettle/des.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/ratio_reporter.h"
#include "crypto/blockciphers/cast128.h"
#include "crypto/blockciphers/des.h"

namespace {

// Measures in-place CBC passes through interchangeable cipher libraries. Each factory in
// kImplementations turns an Algorithm and a direction into a CbcPass that owns its keyed cipher
// and its chaining value, starting from the IV below. main admits a peer only if PeersAgree
// accepts it, then registers a benchmark whose body builds the pass and hands it to RunPass. The
// reporter collects the rates, and main looks them up again by name for the table, so registration
// and lookup must both go through BenchName.
const uint8_t kIV[8] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};

// One CBC pass in place over a buffer, continuing the chain from the previous pass.
using CbcPass = std::function<void(uint8_t*, size_t)>;

// gcryAlgo, evpName and the two flags must all pick the same cipher, because the factories select
// by different fields. Both flags false means single DES.
struct Algorithm {
    std::string name;     // as shown in the table
    uint32_t keyBits;     // the Size our component is given
    int gcryAlgo;         // GCRY_CIPHER_*
    const char* evpName;  // OpenSSL cipher name
    bool des3;            // peers take the 24-byte K1|K2|K3
    bool cast;
};

const std::vector<Algorithm>& Algorithms() {
    static const std::vector<Algorithm> list = {
        {"DES/64", 64, GCRY_CIPHER_DES, "DES-CBC", false, false},
        {"3DES/128", 128, GCRY_CIPHER_3DES, "DES-EDE3-CBC", true, false},
        {"3DES/160", 160, GCRY_CIPHER_3DES, "DES-EDE3-CBC", true, false},
        {"3DES/192", 192, GCRY_CIPHER_3DES, "DES-EDE3-CBC", true, false},
        {"Cast128/128", 128, GCRY_CIPHER_CAST5, "CAST5-CBC", false, true},
    };
    return list;
}

// Repeatable key bytes, reduced modulo 256 by the cast: byte 0 is 3, byte 1 is 32, byte 9 is 264 -
// 256 = 8.
std::vector<uint8_t> OurKey(const Algorithm& a) {
    std::vector<uint8_t> k(a.keyBits / 8);
    for (size_t i = 0; i < k.size(); ++i)
        k[i] = static_cast<uint8_t>(i * 29 + 3);
    return k;
}

// The key a peer is given: our key after our key rule.
std::vector<uint8_t> PeerKey(const Algorithm& a) {
    std::vector<uint8_t> k = OurKey(a);
    if (!a.des3)
        return k;
    // A 160-bit key has 20 bytes, so K3 becomes bytes 16 to 19 followed by four zeros. A 192-bit
    // key already fills 24 bytes and is unchanged.
    k.resize(24, 0);
    // After the resize a 128-bit key would have an all-zero K3, so K1 is copied there, which gives
    // two-key Triple DES.
    if (a.keyBits <= 128)
        std::copy_n(k.begin(), 8, k.begin() + 16);
    return k;
}

// ---- the implementations; each returns a pass, or nothing when it cannot run

CbcPass Ours(const Algorithm& a, bool encrypt) {
    std::shared_ptr<TDCP_blockcipher64> c;
    if (a.cast)
        c = std::make_shared<TDCP_cast128>();
    else if (a.des3)
        c = std::make_shared<TDCP_3des>();
    else
        c = std::make_shared<TDCP_des>();
    // Our cipher gets the unexpanded key, so for Triple DES the byte comparison in PeersAgree also
    // covers how it treats short keys itself.
    const std::vector<uint8_t> key = OurKey(a);
    c->Init(key.data(), a.keyBits, kIV);
    c->SetCipherMode(cmCBC);
    // std::function needs a copyable target, hence the shared_ptr. Copies of a pass share one
    // cipher object and therefore one chain.
    return [c, encrypt](uint8_t* p, size_t n) {
        if (encrypt)
            c->Encrypt(p, p, static_cast<uint32_t>(n));
        else
            c->Decrypt(p, p, static_cast<uint32_t>(n));
    };
}

CbcPass Gcrypt(const Algorithm& a, bool encrypt) {
    InitGcrypt();
    gcry_cipher_hd_t h;
    if (gcry_cipher_open(&h, a.gcryAlgo, GCRY_CIPHER_MODE_CBC, 0))
        return {};
    const std::vector<uint8_t> key = PeerKey(a);
    gcry_cipher_setkey(h, key.data(), key.size());
    gcry_cipher_setiv(h, kIV, 8);
    // The handle must outlive this function and be closed once, when the last copy of the pass
    // goes away.
    std::shared_ptr<gcry_cipher_hd_t> owner(new gcry_cipher_hd_t(h), [](gcry_cipher_hd_t* p) {
        gcry_cipher_close(*p);
        delete p;
    });
    // A null input of length 0 makes libgcrypt work in place on p. The handle carries the chaining
    // value from call to call.
    return [owner, encrypt](uint8_t* p, size_t n) {
        if (encrypt)
            gcry_cipher_encrypt(*owner, p, n, nullptr, 0);
        else
            gcry_cipher_decrypt(*owner, p, n, nullptr, 0);
    };
}

// Nettle keeps the chaining value outside the cipher context, so the pass owns a copy of kIV,
// which the CBC calls overwrite with the last ciphertext block; that is how the next call
// continues the chain. The 8 is the block size in bytes, the same for DES, Triple DES and
// CAST-128.
template <typename Ctx>
CbcPass NettleWith(std::shared_ptr<Ctx> ctx, nettle_cipher_func* enc, nettle_cipher_func* dec, bool encrypt) {
    auto iv = std::make_shared<std::vector<uint8_t>>(kIV, kIV + 8);
    return [ctx, iv, enc, dec, encrypt](uint8_t* p, size_t n) {
        if (encrypt)
            cbc_encrypt(ctx.get(), enc, 8, iv->data(), n, p, p);
        else
            cbc_decrypt(ctx.get(), dec, 8, iv->data(), n, p, p);
    };
}

// The casts turn nettle's typed functions into its generic signature with a void context. The
// compiler then no longer checks that context and functions belong together, so each branch must
// keep its own matching set.
CbcPass Nettle(const Algorithm& a, bool encrypt) {
    const std::vector<uint8_t> key = PeerKey(a);
    if (a.cast) {
        auto ctx = std::make_shared<cast128_ctx>();
        cast5_set_key(ctx.get(), key.size(), key.data());
        return NettleWith(ctx, reinterpret_cast<nettle_cipher_func*>(cast128_encrypt),
                          reinterpret_cast<nettle_cipher_func*>(cast128_decrypt), encrypt);
    }
    if (a.des3) {
        auto ctx = std::make_shared<des3_ctx>();
        des3_set_key(ctx.get(), key.data());
        return NettleWith(ctx, reinterpret_cast<nettle_cipher_func*>(des3_encrypt),
                          reinterpret_cast<nettle_cipher_func*>(des3_decrypt), encrypt);
    }
    auto ctx = std::make_shared<des_ctx>();
    des_set_key(ctx.get(), key.data());
    return NettleWith(ctx, reinterpret_cast<nettle_cipher_func*>(des_encrypt),
                      reinterpret_cast<nettle_cipher_func*>(des_decrypt), encrypt);
}

CbcPass OpenSsl(const Algorithm& a, bool encrypt) {
    // Runs once per process. Loading a provider explicitly stops OpenSSL from loading the default
    // one by itself, so it is requested too; Triple DES comes from there.
    static const bool providers = OSSL_PROVIDER_load(nullptr, "legacy") && OSSL_PROVIDER_load(nullptr, "default");
    if (!providers)
        return {};
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, a.evpName, nullptr);
    if (!cipher)
        return {};
    std::shared_ptr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const std::vector<uint8_t> key = PeerKey(a);
    const int enc = encrypt ? 1 : 0;
    // The first call fixes cipher and direction without a key, so the key length is settled before
    // the last call reads the key and IV.
    const bool ok = EVP_CipherInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr, enc) == 1 &&
                    EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) == 1 &&
                    EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.data(), kIV, enc) == 1;
    // The context holds its own reference to the cipher, so the fetched one is released whether or
    // not the setup worked.
    EVP_CIPHER_free(cipher);
    if (!ok)
        return {};
    // With padding on, a decrypting context holds back the last block until a final call, which
    // the pass does not make: 4096 bytes in would give only 4088 out.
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

// Entry 0 must stay ours: the table in main reads index 0 as our rate and the later entries as
// peers.
const std::vector<Implementation> kImplementations = {
    {"ours", Ours}, {"libgcrypt", Gcrypt}, {"nettle", Nettle}, {"openssl", OpenSsl}};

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
    // A new pass is needed to start again from kIV in the other direction. At this point theirs
    // equals ours, so the peer is decrypting our ciphertext as well.
    CbcPass back = peer.make(a, false);
    back(theirs.data(), theirs.size());
    return theirs == data;
}

// The pass arrives already keyed, so key setup stays out of the timed loop. Each iteration works
// on the output of the one before.
void RunPass(benchmark::State& state, CbcPass pass) {
    std::vector<uint8_t> buf = BenchData();
    for (auto _ : state) {
        pass(buf.data(), buf.size());
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    SetThroughput(state, buf.size());
}

// Gives names such as 3DES/160/cbc_decrypt/nettle.
std::string BenchName(const Algorithm& a, const Implementation& impl, bool encrypt) {
    return a.name + "/cbc_" + (encrypt ? "encrypt" : "decrypt") + "/" + impl.name;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> unavailable;
    for (const Algorithm& a : Algorithms())
        for (bool encrypt : {true, false})
            for (const Implementation& impl : kImplementations) {
                if (impl.name != "ours" && !PeersAgree(a, impl)) {
                    unavailable.push_back(a.name + " " + impl.name);
                    continue;
                }
                // Calling make inside the body gives each run of the benchmark a fresh cipher and
                // IV.
                benchmark::RegisterBenchmark(
                    BenchName(a, impl, encrypt).c_str(),
                    [a, impl, encrypt](benchmark::State& s) { RunPass(s, impl.make(a, encrypt)); });
            }
    // Initialize removes the flags it knows from argv, so whatever is left counts as unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const std::string& u : unavailable)
        std::printf("not compared (unavailable or different bytes): %s\n", u.c_str());
    std::printf("\n%-12s %-8s %9s %24s %24s %24s %12s\n", "algorithm", "CBC", "ours MB/s", "libgcrypt MB/s (ratio)",
                "nettle MB/s (ratio)", "openssl MB/s (ratio)", "vs fastest");
    for (const Algorithm& a : Algorithms())
        for (bool encrypt : {true, false}) {
            auto rate = [&](const Implementation& impl) { return reporter.Rate(BenchName(a, impl, encrypt)); };
            const double ours = rate(kImplementations[0]);
            // A rate of 0 is taken as no result, for example when a filter left our benchmark out,
            // and the row is dropped.
            if (ours == 0)
                continue;
            std::printf("%-12s %-8s %9.1f", a.name.c_str(), encrypt ? "encrypt" : "decrypt", ours);
            // Ratios above 1 mean ours is faster. With ours at 150 and peers at 100 and 200, the
            // columns show 1.50x and 0.75x, and the last one 0.75x.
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
