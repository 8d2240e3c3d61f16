// SPDX-License-Identifier: GPL-3.0-or-later
// HAVAL with a 256-bit digest and five passes. The compression function, initial value and
// trailer are those of the published design; the first padding byte is 0x80, not 0x01, so the
// digests differ from published HAVAL-256/5. Keys of existing files depend on that byte.
#pragma once

#include "crypto/hashes/blockhash.h"

class TDCP_haval : public TDCP_blockhash<128, uint32_t, 8> {
public:
    explicit TDCP_haval(TComponent* AOwner = nullptr) : TDCP_blockhash(AOwner) {}

    static int32_t GetId() { return 14; }
    static std::string GetAlgorithm() { return "Haval (256bit, 5 passes)"; }
    static int32_t GetHashSize() { return 256; }
    static bool SelfTest();
    DCP_HASH_IDENTITY(TDCP_haval)

    void Init() override;
    void Final(void* Digest) override;

protected:
    void Compress(const uint8_t* Block) override;
    // The first padding byte. Tests override it with the published 0x01 to check the compression
    // function against an independent HAVAL; the product always uses 0x80.
    virtual uint8_t PaddingByte() const { return 0x80; }
};
