// Shared pieces of the benchmarks: a buffer size, throughput counters and libgcrypt set-up.
#pragma once

#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include <cstdint>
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

// libgcrypt must be initialised once before use; with hardware acceleration optionally off.
inline void InitGcrypt() {
    static bool done = [] {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)done;
}
