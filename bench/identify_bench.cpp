// SPDX-License-Identifier: GPL-3.0-or-later
// identify over every cipher and hash pair on an encrypted 1 MiB file: reading its head, ten key
// derivations, 130 head decryptions and verdicts. A wrong passphrase is the worst case (nothing
// is described); the right one adds the description of the one plausible pair.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "crypto/registry.h"
#include "job/FileJob.h"
#include "job/Identify.h"

namespace {

// A 1 MiB text file encrypted with Twofish and SHA256, made once under /tmp.
const std::string& EncryptedFile() {
    static const std::string path = [] {
        const std::string plainPath = "/tmp/lockvane_identify_bench_plain";
        const std::string encPath = "/tmp/lockvane_identify_bench.enc";
        std::string text;
        for (int i = 0; text.size() < (1u << 20); ++i)
            text += "record " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\n";
        text.resize(1u << 20);
        std::FILE* f = std::fopen(plainPath.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        std::unique_ptr<TDCP_cipher> cipher(FindCipherClass("Twofish")->Create());
        std::unique_ptr<TDCP_hash> hash(FindHashClass("SHA256")->Create());
        TFileJobParams p;
        p.InputFile = plainPath;
        p.OutputFile = encPath;
        p.Passphrase = u"bench passphrase";
        p.CodePage = "UTF-8";
        p.ReplaceExisting = true;
        RunFileJob(std::move(p), *cipher, *hash);
        std::remove(plainPath.c_str());
        return encPath;
    }();
    return path;
}

void Identify(benchmark::State& state, const std::u16string& passphrase) {
    const std::string& file = EncryptedFile();
    size_t found = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> head = ReadEncryptedHead(file);
        found = IdentifyPairs(head.data(), head.size(), passphrase, "UTF-8").size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["pairs_found"] = static_cast<double>(found);
}

BENCHMARK_CAPTURE(Identify, right_passphrase, u"bench passphrase")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Identify, wrong_passphrase, u"not the passphrase")->Unit(benchmark::kMillisecond);

}  // namespace
