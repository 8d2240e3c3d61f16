// The list of accelerated families. Each family's source describes its own table; this file only
// gathers them, so the path tests and the benchmarks reach every entry of every family.
#include "crypto/implementation.h"

std::vector<TImplementationFamily> AllImplementationFamilies() {
    std::vector<TImplementationFamily> all;
    // Block ciphers: one line per family, e.g. all.push_back(SerpentImplementations());
    // Hashes: one line per family, e.g. all.push_back(Sha256Implementations());
    return all;
}
