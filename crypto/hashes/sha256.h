// SHA-256 (FIPS 180-4): 64-byte blocks, big-endian words, length and digest.
#pragma once

#include "crypto/hashes/blockhash.h"

class TDCP_sha256 : public TDCP_blockhash<64, uint32_t, 8> {
public:
    explicit TDCP_sha256(TComponent* AOwner = nullptr) : TDCP_blockhash(AOwner) {}

    static int32_t GetId() { return 28; }
    static std::string GetAlgorithm() { return "SHA256"; }
    static int32_t GetHashSize() { return 256; }
    static bool SelfTest();
    DCP_HASH_IDENTITY(TDCP_sha256)

    void Init() override;
    void Final(void* Digest) override;

protected:
    void Compress(const uint8_t* Block) override;
};
