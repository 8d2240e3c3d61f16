// SPDX-License-Identifier: GPL-3.0-or-later
// MD5 (RFC 1321).
#pragma once

#include "crypto/hashes/blockhash.h"

class TDCP_md5 : public TDCP_blockhash<64, uint32_t, 4> {
public:
    explicit TDCP_md5(TComponent* AOwner = nullptr) : TDCP_blockhash(AOwner) {}

    static int32_t GetId() { return 16; }
    static std::string GetAlgorithm() { return "MD5"; }
    static int32_t GetHashSize() { return 128; }
    static bool SelfTest();
    DCP_HASH_IDENTITY(TDCP_md5)

    void Init() override;
    void Final(void* Digest) override;

protected:
    void Compress(const uint8_t* Block) override;
    // Runs of blocks in one loop, the state kept in registers and the message words read where
    // they lie (no copy of the message on the stack to wipe).
    void CompressBlocks(const uint8_t* Blocks, uint32_t Count) override;
};
