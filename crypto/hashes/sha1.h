// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-1 (FIPS 180-4): 64-byte blocks, big-endian words, length and digest.
#pragma once

#include "crypto/hashes/blockhash.h"

class TDCP_sha1 : public TDCP_dispatchhash<64, uint32_t, 5> {
public:
    explicit TDCP_sha1(TComponent* AOwner = nullptr) : TDCP_dispatchhash(AOwner) {}

    static int32_t GetId() { return 2; }
    static std::string GetAlgorithm() { return "SHA1"; }
    static int32_t GetHashSize() { return 160; }
    static bool SelfTest();
    DCP_HASH_IDENTITY(TDCP_sha1)

    void Init() override;
    void Final(void* Digest) override;
};

// The compression routines: portable code, and on x86-64 one for processors with the SHA
// extensions (sha1_shani.cpp), which only such processors may call.
void Sha1CompressPortable(uint32_t* State, const uint8_t* Blocks, size_t Count);
#if defined(__x86_64__)
void Sha1CompressShaNi(uint32_t* State, const uint8_t* Blocks, size_t Count);
#endif

// The family's table of compression routines, for the path tests and the benchmarks.
TImplementationFamily Sha1Implementations();
