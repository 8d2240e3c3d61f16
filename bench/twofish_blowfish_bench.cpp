// CBC throughput of Twofish and Blowfish, ours next to libgcrypt, nettle and OpenSSL (Blowfish
// only: OpenSSL has no Twofish) for the same algorithm and key length, over 64 KiB buffers
// transformed in place as the stream engine does. After the runs a table gives each of our
// figures as a ratio to every peer and to the fastest peer.
#include <gcrypt.h>
#include <nettle/blowfish.h>
#include <nettle/cbc.h>
#include <nettle/twofish.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/ratio_reporter.h"
#include "crypto/blockciphers/blowfish.h"
#include "crypto/blockciphers/twofish.h"

namespace {

enum class Alg { Twofish, Blowfish };

// One benchmark case, passed by value to its runner. bits is the key length before any padding, so
// a 160-bit Twofish case holds 160 even though its peer is given 24 bytes.
struct Config {
    Alg alg;
    uint32_t bits;
    bool encrypt;
};

const char* AlgName(Alg a) {
    return a == Alg::Twofish ? "Twofish" : "Blowfish";
}
// RunOurs, RunGcrypt and RunNettle size their IVs from this, because a CBC IV is one block long.
size_t BlockBytes(Alg a) {
    return a == Alg::Twofish ? 16 : 8;
}

// Fixed key material for the runs. The longest case, 448 bits, takes 56 of the 64 bytes. The
// values step by 29 and wrap at 256: byte 0 is 0x3C, byte 1 is 0x59 and byte 7 is 0x07.
std::vector<uint8_t> BenchKey() {
    std::vector<uint8_t> key(64);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(0x3C + 29 * i);
    return key;
}

// The bytes a peer library is given for `bits` bits of key under the product's key rules.
std::vector<uint8_t> PeerKey(Alg alg, uint32_t bits) {
    const std::vector<uint8_t> key = BenchKey();
    // Blowfish accepts keys of varying length, so its key is cut to size and not padded: 448 bits
    // give 56 bytes.
    if (alg == Alg::Blowfish)
        return {key.begin(), key.begin() + bits / 8};
    // Twofish keys are rounded up to 16, 24 or 32 bytes. For 160 bits the vector has 24 bytes: the
    // first 20 are copied from BenchKey and the last 4 stay zero.
    std::vector<uint8_t> padded(bits <= 128 ? 16 : bits <= 192 ? 24 : 32, 0);
    std::copy_n(key.begin(), bits / 8, padded.begin());
    return padded;
}

void RunOurs(benchmark::State& state, Config c) {
    std::unique_ptr<TDCP_blockcipher> cipher;
    if (c.alg == Alg::Twofish)
        cipher = std::make_unique<TDCP_twofish>();
    else
        cipher = std::make_unique<TDCP_blowfish>();
    const std::vector<uint8_t> key = BenchKey();
    const std::vector<uint8_t> iv(BlockBytes(c.alg), 0x42);
    // The length is passed in bits and the key is not padded here, unlike the bytes the peers get
    // from PeerKey.
    cipher->Init(key.data(), c.bits, iv.data());
    cipher->SetCipherMode(cmCBC);
    // Each pass transforms the output of the pass before it. A decrypt run therefore starts from
    // data that was not encrypted first, which does not matter for measuring speed.
    std::vector<uint8_t> buf = BenchData();
    for (auto _ : state) {
        if (c.encrypt)
            cipher->Encrypt(buf.data(), buf.data(), static_cast<uint32_t>(buf.size()));
        else
            cipher->Decrypt(buf.data(), buf.data(), static_cast<uint32_t>(buf.size()));
        benchmark::DoNotOptimize(buf.data());
    }
    SetThroughput(state, buf.size());
}

void RunGcrypt(benchmark::State& state, Config c) {
    InitGcrypt();
    const std::vector<uint8_t> key = PeerKey(c.alg, c.bits);
    int algo = GCRY_CIPHER_BLOWFISH;
    // The 16-byte key has its own algorithm number. The other number takes the 32-byte key, and
    // RegisterAll leaves out the cases that pad to 24 bytes.
    if (c.alg == Alg::Twofish)
        algo = key.size() == 16 ? GCRY_CIPHER_TWOFISH128 : GCRY_CIPHER_TWOFISH;
    gcry_cipher_hd_t h;
    if (gcry_cipher_open(&h, algo, GCRY_CIPHER_MODE_CBC, 0) || gcry_cipher_setkey(h, key.data(), key.size())) {
        state.SkipWithError("libgcrypt refused the key");
        return;
    }
    const std::vector<uint8_t> iv(BlockBytes(c.alg), 0x42);
    // The IV is set once. The handle carries the chaining value from one call to the next, so all
    // passes form one long CBC stream.
    gcry_cipher_setiv(h, iv.data(), iv.size());
    std::vector<uint8_t> buf = BenchData();
    for (auto _ : state) {
        if (c.encrypt)
            gcry_cipher_encrypt(h, buf.data(), buf.size(), nullptr, 0);
        else
            gcry_cipher_decrypt(h, buf.data(), buf.size(), nullptr, 0);
        benchmark::DoNotOptimize(buf.data());
    }
    gcry_cipher_close(h);
    SetThroughput(state, buf.size());
}

void RunNettle(benchmark::State& state, Config c) {
    const std::vector<uint8_t> key = PeerKey(c.alg, c.bits);
    // Not const, unlike the other runners' IVs: the CBC functions write the last ciphertext block
    // back into it, which carries the chain into the next pass.
    std::vector<uint8_t> iv(BlockBytes(c.alg), 0x42);
    std::vector<uint8_t> buf = BenchData();
    twofish_ctx tf;
    blowfish_ctx bf;
    // The CBC functions take an untyped context and a generic cipher function, hence the casts
    // below. ctx, enc and dec must belong to the same algorithm, since the compiler can no longer
    // check that they match.
    const void* ctx;
    nettle_cipher_func *enc, *dec;
    if (c.alg == Alg::Twofish) {
        twofish_set_key(&tf, key.size(), key.data());
        ctx = &tf;
        enc = reinterpret_cast<nettle_cipher_func*>(&twofish_encrypt);
        dec = reinterpret_cast<nettle_cipher_func*>(&twofish_decrypt);
    } else {
        blowfish_set_key(&bf, key.size(), key.data());
        ctx = &bf;
        enc = reinterpret_cast<nettle_cipher_func*>(&blowfish_encrypt);
        dec = reinterpret_cast<nettle_cipher_func*>(&blowfish_decrypt);
    }
    for (auto _ : state) {
        if (c.encrypt)
            cbc_encrypt(ctx, enc, iv.size(), iv.data(), buf.size(), buf.data(), buf.data());
        else
            cbc_decrypt(ctx, dec, iv.size(), iv.data(), buf.size(), buf.data(), buf.data());
        benchmark::DoNotOptimize(buf.data());
    }
    SetThroughput(state, buf.size());
}

void RunOpenssl(benchmark::State& state, Config c) {
    // Blowfish lives in the legacy provider; loading one provider explicitly stops the default
    // one from loading by itself, so both are loaded.
    static bool providers = OSSL_PROVIDER_load(nullptr, "legacy") && OSSL_PROVIDER_load(nullptr, "default");
    EVP_CIPHER* cipher = providers ? EVP_CIPHER_fetch(nullptr, "BF-CBC", nullptr) : nullptr;
    if (!cipher) {
        state.SkipWithError("OpenSSL has no BF-CBC");
        return;
    }
    const std::vector<uint8_t> key = PeerKey(c.alg, c.bits);
    // One Blowfish block; RegisterAll registers this runner for no other algorithm.
    const std::vector<uint8_t> iv(8, 0x42);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const int enc = c.encrypt ? 1 : 0;
    // The order matters. The cipher is set without a key first, so that the key length can be
    // changed before the key itself goes in. Padding is off because no final call is made: 64 KiB
    // is exactly 8192 blocks of 8 bytes, and each update should hand all of them back.
    bool ok = EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, enc, nullptr) &&
              EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) &&
              EVP_CipherInit_ex2(ctx, nullptr, key.data(), iv.data(), enc, nullptr) &&
              EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::vector<uint8_t> buf = BenchData();
    for (auto _ : state) {
        int outl = 0;
        // After one failure the remaining passes skip the call, and the error is reported once the
        // loop has ended.
        ok = ok && EVP_CipherUpdate(ctx, buf.data(), &outl, buf.data(), static_cast<int>(buf.size()));
        benchmark::DoNotOptimize(buf.data());
    }
    if (!ok)
        state.SkipWithError("OpenSSL BF-CBC failed");
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    SetThroughput(state, buf.size());
}

// One line per GROUP (names are GROUP/IMPLEMENTATION) that has our figure: ours, then each
// peer with the ratio ours / peer, then the ratio to the fastest peer.
void PrintRatios(const RatioReporter& reporter) {
    std::map<std::string, std::map<std::string, double>> groups;
    for (const auto& [name, mbs] : reporter.Values()) {
        // Only the last slash separates the implementation: "Twofish-256/CBC-encrypt/nettle" gives
        // the group "Twofish-256/CBC-encrypt" and the key "nettle".
        const size_t slash = name.rfind('/');
        groups[name.substr(0, slash)][name.substr(slash + 1)] = mbs;
    }
    std::printf("\n%-28s %9s  %s\n", "CBC, 64 KiB in place", "ours MB/s", "peers MB/s (ours / peer)");
    for (const auto& [group, impls] : groups) {
        auto ours = impls.find("ours");
        if (ours == impls.end())
            continue;
        std::printf("%-28s %9.1f ", group.c_str(), ours->second);
        double fastest = 0;
        for (const auto& [impl, mbs] : impls) {
            if (impl == "ours")
                continue;
            fastest = std::max(fastest, mbs);
            std::printf(" %s %.1f (%.2fx)", impl.c_str(), mbs, ours->second / mbs);
        }
        // fastest is still 0 when no peer was run, and the test avoids dividing by it. With ours
        // at 300 and peers at 200 and 400, the line shows 1.50x, 0.75x and then 0.75x against the
        // fastest.
        if (fastest > 0)
            std::printf("  vs fastest %.2fx", ours->second / fastest);
        std::printf("\n");
    }
}

void RegisterAll() {
    struct Impl {
        const char* name;
        void (*run)(benchmark::State&, Config);
    };
    const Impl impls[] = {{"ours", RunOurs}, {"libgcrypt", RunGcrypt}, {"nettle", RunNettle}, {"openssl", RunOpenssl}};
    const std::pair<Alg, std::vector<uint32_t>> lengths[] = {
        {Alg::Twofish, {128, 160, 192, 256}},
        {Alg::Blowfish, {128, 160, 192, 256, 384, 448}},
    };
    for (const auto& [alg, bitsList] : lengths) {
        for (uint32_t bits : bitsList) {
            for (bool encrypt : {true, false}) {
                for (const Impl& impl : impls) {
                    const std::string name = impl.name;
                    // OpenSSL has no Twofish; libgcrypt's Twofish takes only 128- and 256-bit keys.
                    if (alg == Alg::Twofish && name == "openssl")
                        continue;
                    // Testing the padded size drops both the 160-bit and the 192-bit case, as each
                    // becomes 24 bytes.
                    if (alg == Alg::Twofish && name == "libgcrypt" && PeerKey(alg, bits).size() == 24)
                        continue;
                    // Runs that are to be compared must differ only after the last slash, because
                    // PrintRatios groups them by everything before it.
                    const std::string full = std::string(AlgName(alg)) + "-" + std::to_string(bits) + "/CBC-" +
                                             (encrypt ? "encrypt" : "decrypt") + "/" + name;
                    benchmark::RegisterBenchmark(full.c_str(), impl.run, Config{alg, bits, encrypt});
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
