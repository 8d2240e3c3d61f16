// SPDX-License-Identifier: GPL-3.0-or-later
// RIPEMD-128 and RIPEMD-160 (Dobbertin, Bosselaers, Preneel, 1996): two parallel lines of
// steps over a 64-byte block, little-endian words and length.
#pragma once

#include "crypto/hashes/blockhash.h"

// Declares the two RIPEMD variants over the shared block-hash base. They have the same 64-byte
// block and differ in state size, four words against five, which must agree with GetHashSize: 4 *
// 32 = 128 and 5 * 32 = 160.
class TDCP_ripemd128 : public TDCP_blockhash<64, uint32_t, 4> {
public:
    explicit TDCP_ripemd128(TComponent* AOwner = nullptr) : TDCP_blockhash(AOwner) {}

    static int32_t GetId() { return 27; }
    static std::string GetAlgorithm() { return "RipeMD-128"; }
    static int32_t GetHashSize() { return 128; }
    static bool SelfTest();
    DCP_HASH_IDENTITY(TDCP_ripemd128)

    void Init() override;
    void Final(void* Digest) override;

protected:
    void Compress(const uint8_t* Block) override;
};

// Not a longer output of RIPEMD-128: its Compress runs 80 steps, not 64, with a fifth register, so
// the digests are unrelated.
class TDCP_ripemd160 : public TDCP_blockhash<64, uint32_t, 5> {
public:
    explicit TDCP_ripemd160(TComponent* AOwner = nullptr) : TDCP_blockhash(AOwner) {}

    static int32_t GetId() { return 10; }
    static std::string GetAlgorithm() { return "RipeMD-160"; }
    static int32_t GetHashSize() { return 160; }
    static bool SelfTest();
    DCP_HASH_IDENTITY(TDCP_ripemd160)

    void Init() override;
    void Final(void* Digest) override;

protected:
    void Compress(const uint8_t* Block) override;
};
