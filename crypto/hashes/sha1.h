// SHA-1 (FIPS 180-4): 64-byte blocks, big-endian words, length and digest.
#pragma once

#include "crypto/hashes/blockhash.h"

class TDCP_sha1 : public TDCP_blockhash<64, uint32_t, 5> {
public:
    explicit TDCP_sha1(TComponent* AOwner = nullptr) : TDCP_blockhash(AOwner) {}

    static int32_t GetId() { return 2; }
    static std::string GetAlgorithm() { return "SHA1"; }
    static int32_t GetHashSize() { return 160; }
    static bool SelfTest();
    DCP_HASH_IDENTITY(TDCP_sha1)

    void Init() override;
    void Final(void* Digest) override;

protected:
    void Compress(const uint8_t* Block) override;
};
