// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-384 and SHA-512 (FIPS 180-4): one 128-byte block compression with a 128-bit bit count,
// shared by both; they differ in identity, initial value and digest length.
#pragma once

#include "crypto/hashes/blockhash.h"

// The common state and compression; not a hash on its own (its identity keeps the defaults).
class TDCP_sha512base : public TDCP_dispatchhash<128, uint64_t, 8> {
public:
    explicit TDCP_sha512base(TComponent* AOwner = nullptr) : TDCP_dispatchhash(AOwner) {}

protected:
    // Pads, appends the 128-bit big-endian bit count, writes the first Words words of the chaining
    // value big-endian, then burns.
    void FinishDigest(void* Digest, int Words);
};

class TDCP_sha384 : public TDCP_sha512base {
public:
    explicit TDCP_sha384(TComponent* AOwner = nullptr) : TDCP_sha512base(AOwner) {}

    static int32_t GetId() { return 29; }
    static std::string GetAlgorithm() { return "SHA384"; }
    static int32_t GetHashSize() { return 384; }
    static bool SelfTest();
    DCP_HASH_IDENTITY(TDCP_sha384)

    void Init() override;
    void Final(void* Digest) override;
};

class TDCP_sha512 : public TDCP_sha512base {
public:
    explicit TDCP_sha512(TComponent* AOwner = nullptr) : TDCP_sha512base(AOwner) {}

    static int32_t GetId() { return 30; }
    static std::string GetAlgorithm() { return "SHA512"; }
    static int32_t GetHashSize() { return 512; }
    static bool SelfTest();
    DCP_HASH_IDENTITY(TDCP_sha512)

    void Init() override;
    void Final(void* Digest) override;
};

// The 80 round constants: the first 64 bits of the fractional parts of the cube roots of the
// first 80 primes.
extern const uint64_t kSha512RoundConstants[80];

// The compression routines: portable code, and on x86-64 one whose message schedule runs on
// AVX2 (sha512_avx2.cpp), which only processors with AVX2 and BMI2 may call.
void Sha512CompressPortable(uint64_t* State, const uint8_t* Blocks, size_t Count);
#if defined(__x86_64__)
void Sha512CompressAvx2(uint64_t* State, const uint8_t* Blocks, size_t Count);
#endif

// The family's table of compression routines, for the path tests and the benchmarks.
TImplementationFamily Sha512Implementations();
