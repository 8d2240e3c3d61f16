// SPDX-License-Identifier: GPL-3.0-or-later
// CBC throughput of Rijndael and Serpent next to libgcrypt, nettle and OpenSSL (EVP; it has no
// Serpent) for the same algorithm and key length, on 64 KiB buffers, in one run; our narrower code
// paths beside our default one ("Lockvane-aes-ni", "Lockvane-portable", ...: each forced by name
// through LOCKVANE_CPU, e.g. rijndael=aes-ni); and whole processes, lockvane-cli against
// openssl enc decrypting the same 128 MiB file in /dev/shm.
//
// Unless told otherwise the program runs 5 repetitions of every case, interleaved in random order
// so that load from other programs spreads over all of them, and the table at the end compares
// medians, with each median's coefficient of variation as a measure of the noise.
//
// By default the peers run their software code: libgcrypt with its x86 extensions disabled,
// OpenSSL without AES-NI and PCLMULQDQ (OPENSSL_ia32cap), nettle without its run-time selected
// extensions (NETTLE_FAT_OVERRIDE=none). OpenSSL and nettle read those settings while the
// libraries load, so the program sets them and starts itself again. With --hw (or
// LOCKVANE_BENCH_HW=1) the peers keep every acceleration they find; run both for the full picture.
// At the end a table gives each peer's MB/s and our ratio to it.
#include <gcrypt.h>
#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/serpent.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/ratio_reporter.h"
#include "crypto/blockciphers/rijndael.h"
#include "crypto/blockciphers/serpent.h"
#include "platform/CpuFeatures.h"
#include "platform/Hex.h"

extern char** environ;

namespace {

constexpr const char* kOpensslSoftware = "~0x200000200000000";  // AES-NI and PCLMULQDQ off
bool gHardware = false;

std::vector<uint8_t> BenchKey(int bits) {
    std::vector<uint8_t> key(static_cast<size_t>(bits / 8));
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(0x3c + 17 * i);
    return key;
}

const uint8_t kIV[16] = {0xf0, 0xe1, 0xd2, 0xc3, 0xb4, 0xa5, 0x96, 0x87,
                         0x78, 0x69, 0x5a, 0x4b, 0x3c, 0x2d, 0x1e, 0x0f};

// ---- ours ----

// One of our code paths: the LOCKVANE_CPU setting that selects it, and the table entry it must give.
struct OurPath {
    const char* suffix;  // appended to "Lockvane"
    const char* setting;
    const char* entry;
};

const OurPath kRijndaelPaths[] = {{"", nullptr, nullptr},
                                  {"-vaes-avx2", "rijndael=vaes-avx2", "vaes-avx2"},
                                  {"-aes-ni", "rijndael=aes-ni", "aes-ni"},
                                  {"-portable", "rijndael=portable", "portable"}};
const OurPath kSerpentPaths[] = {{"", nullptr, nullptr},
                                 {"-avx2", "serpent=avx2", "avx2"},
                                 {"-sse2", "serpent=sse2", "sse2"},
                                 {"-portable", "serpent=portable", "portable"}};

template <typename Cipher>
void BM_Ours(benchmark::State& state, int bits, bool encrypt, OurPath path) {
    Cipher cipher;
    const auto key = BenchKey(bits);
    if (path.setting) {
        const char* old = std::getenv("LOCKVANE_CPU");
        const std::string saved = old ? old : "";
        setenv("LOCKVANE_CPU", path.setting, 1);
        ReloadCpuFeatures();
        cipher.Init(key.data(), static_cast<uint32_t>(bits), kIV);
        if (old)
            setenv("LOCKVANE_CPU", saved.c_str(), 1);
        else
            unsetenv("LOCKVANE_CPU");
        ReloadCpuFeatures();
        if (std::string(cipher.ImplementationName()) != path.entry) {
            state.SkipWithError("this processor lacks the path");
            return;
        }
    } else {
        cipher.Init(key.data(), static_cast<uint32_t>(bits), kIV);
    }
    cipher.SetCipherMode(cmCBC);
    auto data = BenchData();
    for (auto _ : state) {
        if (encrypt)
            cipher.Encrypt(data.data(), data.data(), static_cast<uint32_t>(data.size()));
        else
            cipher.Decrypt(data.data(), data.data(), static_cast<uint32_t>(data.size()));
        benchmark::DoNotOptimize(data.data());
    }
    SetThroughput(state, data.size());
}

// ---- libgcrypt ----

void BM_Gcrypt(benchmark::State& state, int algo, int bits, bool encrypt) {
    InitGcrypt();
    gcry_cipher_hd_t h;
    if (gcry_cipher_open(&h, algo, GCRY_CIPHER_MODE_CBC, 0)) {
        state.SkipWithError("gcry_cipher_open failed");
        return;
    }
    const auto key = BenchKey(bits);
    gcry_cipher_setkey(h, key.data(), key.size());
    gcry_cipher_setiv(h, kIV, 16);
    auto data = BenchData();
    for (auto _ : state) {
        if (encrypt)
            gcry_cipher_encrypt(h, data.data(), data.size(), nullptr, 0);
        else
            gcry_cipher_decrypt(h, data.data(), data.size(), nullptr, 0);
        benchmark::DoNotOptimize(data.data());
    }
    gcry_cipher_close(h);
    SetThroughput(state, data.size());
}

// ---- nettle ----

template <typename Ctx>
void RunNettle(benchmark::State& state, const Ctx& ctx, nettle_cipher_func* enc, nettle_cipher_func* dec, bool encrypt,
               void (*cbcEncrypt)(const Ctx*, uint8_t*, size_t, uint8_t*, const uint8_t*)) {
    uint8_t iv[16];
    std::memcpy(iv, kIV, 16);
    auto data = BenchData();
    for (auto _ : state) {
        if (!encrypt)
            cbc_decrypt(&ctx, dec, 16, iv, data.size(), data.data(), data.data());
        else if (cbcEncrypt)
            cbcEncrypt(&ctx, iv, data.size(), data.data(), data.data());
        else
            cbc_encrypt(&ctx, enc, 16, iv, data.size(), data.data(), data.data());
        benchmark::DoNotOptimize(data.data());
    }
    SetThroughput(state, data.size());
}

void BM_NettleAes(benchmark::State& state, int bits, bool encrypt) {
    const auto key = BenchKey(bits);
    if (bits == 128) {
        aes128_ctx ctx;
        if (encrypt)
            aes128_set_encrypt_key(&ctx, key.data());
        else
            aes128_set_decrypt_key(&ctx, key.data());
        // nettle's own CBC-AES entry point, the fastest way it offers.
        RunNettle(state, ctx, nullptr, reinterpret_cast<nettle_cipher_func*>(aes128_decrypt), encrypt,
                  &cbc_aes128_encrypt);
    } else {
        aes256_ctx ctx;
        if (encrypt)
            aes256_set_encrypt_key(&ctx, key.data());
        else
            aes256_set_decrypt_key(&ctx, key.data());
        RunNettle(state, ctx, nullptr, reinterpret_cast<nettle_cipher_func*>(aes256_decrypt), encrypt,
                  &cbc_aes256_encrypt);
    }
}

void BM_NettleSerpent(benchmark::State& state, int bits, bool encrypt) {
    const auto key = BenchKey(bits);
    serpent_ctx ctx;
    serpent_set_key(&ctx, key.size(), key.data());
    RunNettle<serpent_ctx>(state, ctx, reinterpret_cast<nettle_cipher_func*>(serpent_encrypt),
                           reinterpret_cast<nettle_cipher_func*>(serpent_decrypt), encrypt, nullptr);
}

// ---- OpenSSL ----

void BM_OpenSSL(benchmark::State& state, int bits, bool encrypt) {
    const EVP_CIPHER* type = bits == 128 ? EVP_aes_128_cbc() : EVP_aes_256_cbc();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const auto key = BenchKey(bits);
    EVP_CipherInit_ex(ctx.get(), type, nullptr, key.data(), kIV, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    auto data = BenchData();
    int outl = 0;
    for (auto _ : state) {
        EVP_CipherUpdate(ctx.get(), data.data(), &outl, data.data(), static_cast<int>(data.size()));
        benchmark::DoNotOptimize(data.data());
    }
    SetThroughput(state, data.size());
}

// ---- whole processes: decrypting a file with lockvane-cli and with openssl enc ----

constexpr int64_t kProcessBytes = int64_t{128} << 20;

// A folder in /dev/shm with a 128 MiB input, made when a process case first runs and removed
// with everything in it when the program ends.
class ProcessFiles {
public:
    ProcessFiles() {
        fDir = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/lockvane-aes-XXXXXX");
        if (!mkdtemp(fDir.data()))
            std::abort();
        FILE* f = std::fopen((fDir + "/input").c_str(), "wb");
        const auto chunk = BenchData(1 << 20);
        for (int64_t i = 0; i < kProcessBytes / (1 << 20); ++i)
            std::fwrite(chunk.data(), 1, chunk.size(), f);
        std::fclose(f);
    }
    ~ProcessFiles() {
        for (const char* name : {"/input", "/out-Lockvane", "/out-OpenSSL"})
            unlink((fDir + name).c_str());
        rmdir(fDir.c_str());
    }
    const std::string& Dir() const { return fDir; }

private:
    std::string fDir;
};

const std::string& ProcessDir() {
    static const ProcessFiles files;
    return files.Dir();
}

// The command line that decrypts the input into out-<who> with AES-256-CBC, the same key and IV.
std::vector<std::string> DecryptCommand(const std::string& who) {
    const std::string dir = ProcessDir();
    const std::string key = HexText(BenchKey(256).data(), 32), iv = HexText(kIV, 16);
    if (who == "Lockvane")
        return {LOCKVANE_CLI_PATH,    "cipher", "-c", "Rijndael", "-k", key, "--iv", iv, "-d", dir + "/input",
                dir + "/out-Lockvane"};
    return {
        "/usr/bin/openssl",  "enc", "-d", "-aes-256-cbc", "-nopad", "-K", key, "-iv", iv, "-in", dir + "/input", "-out",
        dir + "/out-OpenSSL"};
}

// Runs the command, returns its wall time in seconds, or a negative value if it failed.
double RunProcess(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(end - start).count();
}

bool ProcessOutputsAgree();

void BM_Process(benchmark::State& state, std::string who) {
    static const bool agree = ProcessOutputsAgree();
    if (!agree) {
        state.SkipWithError("lockvane-cli and openssl enc wrote different plaintexts");
        return;
    }
    for (auto _ : state) {
        unlink((ProcessDir() + "/out-" + who).c_str());
        const double seconds = RunProcess(DecryptCommand(who));
        if (seconds < 0) {
            state.SkipWithError("the process failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    SetThroughput(state, kProcessBytes);
}

// Both programs once, before the first process case is timed: they must write the same plaintext.
bool ProcessOutputsAgree() {
    if (RunProcess(DecryptCommand("Lockvane")) < 0 || RunProcess(DecryptCommand("OpenSSL")) < 0)
        return false;
    std::ifstream a(ProcessDir() + "/out-Lockvane", std::ios::binary),
        b(ProcessDir() + "/out-OpenSSL", std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>());
}

// ---- registration: "<cipher><bits>/<direction>/<library>" ----

void Register() {
    for (int bits : {128, 256}) {
        for (bool enc : {true, false}) {
            const std::string dir = enc ? "/CBC-encrypt/" : "/CBC-decrypt/";
            const std::string r = "Rijndael" + std::to_string(bits) + dir;
            for (const OurPath& p : kRijndaelPaths)
                benchmark::RegisterBenchmark((r + "Lockvane" + p.suffix).c_str(), BM_Ours<TDCP_rijndael>, bits, enc, p);
            benchmark::RegisterBenchmark((r + "libgcrypt").c_str(), BM_Gcrypt,
                                         bits == 128 ? GCRY_CIPHER_AES128 : GCRY_CIPHER_AES256, bits, enc);
            benchmark::RegisterBenchmark((r + "nettle").c_str(), BM_NettleAes, bits, enc);
            benchmark::RegisterBenchmark((r + "OpenSSL").c_str(), BM_OpenSSL, bits, enc);
        }
    }
    for (int bits : {128, 256}) {
        for (bool enc : {true, false}) {
            const std::string dir = enc ? "/CBC-encrypt/" : "/CBC-decrypt/";
            const std::string s = "Serpent" + std::to_string(bits) + dir;
            for (const OurPath& p : kSerpentPaths)
                benchmark::RegisterBenchmark((s + "Lockvane" + p.suffix).c_str(), BM_Ours<TDCP_serpent>, bits, enc, p);
            benchmark::RegisterBenchmark((s + "libgcrypt").c_str(), BM_Gcrypt,
                                         bits == 128 ? GCRY_CIPHER_SERPENT128 : GCRY_CIPHER_SERPENT256, bits, enc);
            benchmark::RegisterBenchmark((s + "nettle").c_str(), BM_NettleSerpent, bits, enc);
        }
    }
    for (const char* who : {"Lockvane", "OpenSSL"})
        benchmark::RegisterBenchmark((std::string("Process-Rijndael256-128MiB/CBC-decrypt/") + who).c_str(), BM_Process,
                                     std::string(who))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
}

// One line per peer: its MB/s, ours, ours / theirs, and how much each figure varied over the
// repetitions. With repetitions the figures are medians.
void PrintRatios(const RatioReporter& reporter) {
    std::printf("\nCBC MB/s (peers %s), medians; ratio = Lockvane / peer; cv = variation over repetitions\n",
                gHardware ? "with hardware acceleration" : "in software, acceleration off");
    std::printf("%-48s %9s %6s %9s %6s %7s\n", "case / peer (or our narrower path)", "peer", "cv%", "Lockvane", "cv%",
                "ratio");
    for (const auto& [name, rate] : reporter.Values()) {
        const size_t slash = name.rfind('/');
        const std::string group = name.substr(0, slash), lib = name.substr(slash + 1);
        if (lib == "Lockvane")
            continue;
        const double ours = reporter.Rate(group, "Lockvane");
        if (ours <= 0 || rate <= 0)
            continue;
        std::printf("%-48s %9.1f %6.1f %9.1f %6.1f %7.2f\n", name.c_str(), rate, reporter.Spread(name), ours,
                    reporter.Spread(group + "/Lockvane"), ours / rate);
    }
}

// Makes the environment match the requested mode, restarting the program once if it did not.
void SelectAcceleration(char** argv) {
    const char* ossl = std::getenv("OPENSSL_ia32cap");
    const char* nettle = std::getenv("NETTLE_FAT_OVERRIDE");
    bool restart = false;
    if (gHardware) {
        restart = ossl || nettle;
        unsetenv("OPENSSL_ia32cap");
        unsetenv("NETTLE_FAT_OVERRIDE");
    } else {
        restart = !ossl || std::strcmp(ossl, kOpensslSoftware) != 0 || !nettle || std::strcmp(nettle, "none") != 0;
        setenv("OPENSSL_ia32cap", kOpensslSoftware, 1);
        setenv("NETTLE_FAT_OVERRIDE", "none", 1);
    }
    if (restart && !std::getenv("LOCKVANE_BENCH_RESTARTED")) {
        setenv("LOCKVANE_BENCH_RESTARTED", "1", 1);
        execv("/proc/self/exe", argv);
        std::perror("execv /proc/self/exe");  // carry on: the peers then run as the environment says
    }
    InitGcrypt(gHardware);
}

}  // namespace

int main(int argc, char** argv) {
    const char* hwEnv = std::getenv("LOCKVANE_BENCH_HW");
    gHardware = hwEnv && std::strcmp(hwEnv, "0") != 0;
    std::vector<char*> args;
    bool repetitionsGiven = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hw") == 0)
            gHardware = true;
        else
            args.push_back(argv[i]);
        repetitionsGiven = repetitionsGiven || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    }
    static char kRepetitions[] = "--benchmark_repetitions=5",
                kInterleave[] = "--benchmark_enable_random_interleaving=true",
                kAggregates[] = "--benchmark_report_aggregates_only=true";
    if (!repetitionsGiven)
        args.insert(args.end(), {kRepetitions, kInterleave, kAggregates});
    if (gHardware)
        setenv("LOCKVANE_BENCH_HW", "1", 1);  // keeps the mode across the restart
    SelectAcceleration(argv);
    args.push_back(nullptr);
    int n = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 1;
    benchmark::AddCustomContext("peers", gHardware ? "hardware acceleration on" : "software (acceleration off)");
    Register();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatios(reporter);
    return 0;
}
