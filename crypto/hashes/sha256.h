// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 (FIPS 180-4): 64-byte blocks, big-endian words, length and digest.
#pragma once

#include "crypto/hashes/blockhash.h"

class TDCP_sha256 : public TDCP_dispatchhash<64, uint32_t, 8> {
public:
    explicit TDCP_sha256(TComponent* AOwner = nullptr) : TDCP_dispatchhash(AOwner) {}

    static int32_t GetId() { return 28; }
    static std::string GetAlgorithm() { return "SHA256"; }
    static int32_t GetHashSize() { return 256; }
    static bool SelfTest();
    DCP_HASH_IDENTITY(TDCP_sha256)

    void Init() override;
    void Final(void* Digest) override;
};

// The 64 round constants: the first 32 bits of the fractional parts of the cube roots of the
// first 64 primes.
extern const uint32_t kSha256RoundConstants[64];

// The compression routines: portable code, and on x86-64 one for processors with the SHA
// extensions (sha256_shani.cpp), which only such processors may call.
void Sha256CompressPortable(uint32_t* State, const uint8_t* Blocks, size_t Count);
#if defined(__x86_64__)
void Sha256CompressShaNi(uint32_t* State, const uint8_t* Blocks, size_t Count);
#endif

// The family's table of compression routines, for the path tests and the benchmarks.
TImplementationFamily Sha256Implementations();
