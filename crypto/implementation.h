// SPDX-License-Identifier: GPL-3.0-or-later
// How an accelerated family picks its code. Each family (a cipher's batch and CBC entry points, a
// hash's compression routine) keeps one ordered table of implementations: the name of the code
// (the instructions it uses, or "portable"), its entry points, and the processor features it
// needs. The first usable entry wins, and the table ends with the portable code, which runs
// anywhere. LOCKVANE_CPU switches features off ("portable", "-avx512f"), which moves every family
// down its table; "FAMILY=NAME" in the same list (e.g. "serpent=avx2") asks one family for one
// entry by name, which it takes when the processor can run it.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/CpuFeatures.h"

template <typename Entry>
struct TImplementation {
    const char* Name;  // lower-case, no blanks: "portable", "aes-ni", "vaes-avx512"
    Entry Code;        // a function pointer, or a struct of them
    bool (*Usable)(const TCpuFeatures& Cpu) = nullptr;  // null: runs on any processor
};

template <typename Entry>
bool UsableOn(const TImplementation<Entry>& Impl, const TCpuFeatures& Cpu) {
    return Impl.Usable == nullptr || Impl.Usable(Cpu);
}

// The entry of `Table` for this processor: the one LOCKVANE_CPU names for `Family` if the
// processor can run it, otherwise the first usable one.
template <typename Entry, size_t N>
const TImplementation<Entry>& ChooseImplementation(std::string_view Family, const TImplementation<Entry> (&Table)[N]) {
    static_assert(N > 0);
    const TCpuFeatures& cpu = CpuFeatures();
    if (const std::string_view wanted = RequestedImplementation(Family); !wanted.empty())
        for (const TImplementation<Entry>& impl : Table)
            if (wanted == impl.Name && UsableOn(impl, cpu))
                return impl;
    for (const TImplementation<Entry>& impl : Table)
        if (UsableOn(impl, cpu))
            return impl;
    return Table[N - 1];
}

// What a family offers, for the path tests, the benchmarks and the test command's summary: its
// name in LOCKVANE_CPU, the registry names of the components that run it, and its entries in
// order (the portable code last).
struct TImplementationFamily {
    const char* Family;                     // "serpent"
    std::vector<const char*> Algorithms;    // {"DES", "3DES"}: names as the registry lists them
    std::vector<const char*> Names;         // {"avx512", "avx2", "sse2", "portable"}
    std::vector<bool (*)(const TCpuFeatures&)> Usable;  // per entry; null runs anywhere
};

template <typename Entry, size_t N>
TImplementationFamily DescribeImplementations(const char* Family, std::vector<const char*> Algorithms,
                                              const TImplementation<Entry> (&Table)[N]) {
    TImplementationFamily f{Family, std::move(Algorithms), {}, {}};
    for (const TImplementation<Entry>& impl : Table) {
        f.Names.push_back(impl.Name);
        f.Usable.push_back(impl.Usable);
    }
    return f;
}

// Every accelerated family, ciphers then hashes (crypto/implementations.cpp).
std::vector<TImplementationFamily> AllImplementationFamilies();
