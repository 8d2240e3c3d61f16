// SPDX-License-Identifier: GPL-3.0-or-later
// CAST-128 on 64-bit blocks with keys of up to 128 bits. A key is its whole bytes zero-filled to
// 16; keys of at most 10 whole bytes run 12 rounds, longer ones 16.
#pragma once

#include "crypto/cipher/blockcipher.h"

struct TCast128Code;
template <typename Entry>
struct TImplementation;
struct TImplementationFamily;

// The entries of the CAST-128 block code ("cast128" in LOCKVANE_CPU), for the path tests and
// benchmarks.
TImplementationFamily Cast128Implementations();

class TDCP_cast128 : public TDCP_blockcipher64 {
public:
    explicit TDCP_cast128(TComponent* AOwner = nullptr) : TDCP_blockcipher64(AOwner) { Burn(); }
    ~TDCP_cast128() override { Burn(); }

    static int32_t GetId() { return 7; }
    static std::string GetAlgorithm() { return "Cast128"; }
    static int32_t GetMaxKeySize() { return 128; }
    static bool SelfTest();
    DCP_CIPHER_IDENTITY(TDCP_cast128)

    // Fills the subkeys with 0xFF bytes and sets the round count to 0.
    void Burn() override;
    void EncryptECB(const void* Indata, void* Outdata) override;
    void DecryptECB(const void* Indata, void* Outdata) override;
    // Several blocks side by side, so that their rounds overlap.
    void EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count) override;
    void DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count) override;
    // CBC encryption with the chaining value kept in registers from block to block.
    void EncryptCBC(const void* Indata, void* Outdata, uint32_t Size) override;
    // The block code chosen when the key was set ("portable" before).
    const char* ImplementationName() const override;

protected:
    void ScheduleKey(const void* Key, uint32_t Size) override;

private:
    template <bool Decrypt>
    void Blocks(const void* Indata, void* Outdata, uint32_t Count);

    // Masking subkeys Km1..Km16, then rotation subkeys Kr1..Kr16 (each below 32).
    uint32_t KeyData[32];
    uint32_t Rounds;
    // The code for independent blocks on this processor; chosen with the key.
    const TImplementation<TCast128Code>* fCode = nullptr;
};
