// SPDX-License-Identifier: GPL-3.0-or-later
// Tiger/192 with three passes and the original padding byte 0x01.
#pragma once

#include "crypto/hashes/blockhash.h"

// Supplies Tiger's start state, block step and finish to a block-hash base set up for 64-byte
// blocks.
class TDCP_tiger : public TDCP_blockhash<64, uint64_t, 3> {
public:
    explicit TDCP_tiger(TComponent* AOwner = nullptr) : TDCP_blockhash(AOwner) {}

    static int32_t GetId() { return 18; }
    static std::string GetAlgorithm() { return "Tiger"; }
    // In bits: callers divide by 8, so a digest takes 24 bytes.
    static int32_t GetHashSize() { return 192; }
    static bool SelfTest();
    DCP_HASH_IDENTITY(TDCP_tiger)

    void Init() override;
    void Final(void* Digest) override;

protected:
    void Compress(const uint8_t* Block) override;
};
