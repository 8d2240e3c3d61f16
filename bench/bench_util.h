// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the benchmarks: a buffer size, throughput counters, switches from the
// environment and libgcrypt set-up.
#pragma once

#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Bytes processed per iteration: large enough to amortise call overhead, small enough for L2.
constexpr size_t kBenchBytes = 64 * 1024;

inline std::vector<uint8_t> BenchData(size_t n = kBenchBytes) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 131 + 7);
    return v;
}

inline void SetThroughput(benchmark::State& state, size_t bytesPerIteration) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytesPerIteration));
}

// A switch in the environment: set, not empty and not "0".
inline bool EnvFlag(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

// libgcrypt must be initialised once before use. Without `hardware` its x86 extensions are
// switched off first (they only count before initialisation), so it runs its software code.
inline void InitGcrypt(bool hardware = true) {
    static bool done = [hardware] {
        if (!hardware)
            for (const char* f :
                 {"intel-aesni", "intel-ssse3", "intel-pclmul", "intel-avx", "intel-avx2", "intel-vaes-vpclmul",
                  "intel-avx512", "intel-gfni", "intel-sse4.1", "intel-shaext", "intel-bmi2"})
                gcry_control(GCRYCTL_DISABLE_HWF, f, nullptr);
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)done;
}
