// SPDX-License-Identifier: GPL-3.0-or-later
// Serpent: 32 rounds on a 128-bit block, computed in bitslice form (every 4-bit S-box is a fixed
// sequence of word operations over all 32 bit positions at once, with no lookup tables). Block
// and key are little-endian: byte i holds bits 8i..8i+7. A key shorter than 256 bits gets a
// single 1 bit right above its top bit (at position Size) and zeros above that. Independent
// blocks (ECB over a buffer, CBC decryption) run several at a time in SIMD registers where the
// processor has them (see serpent_code.h).
#pragma once

#include "crypto/blockciphers/serpent_code.h"
#include "crypto/cipher/blockcipher.h"

class TDCP_serpent : public TDCP_blockcipher128 {
public:
    explicit TDCP_serpent(TComponent* AOwner = nullptr) : TDCP_blockcipher128(AOwner) { Burn(); }
    ~TDCP_serpent() override { Burn(); }

    static int32_t GetId() { return 26; }
    static std::string GetAlgorithm() { return "Serpent"; }
    static int32_t GetMaxKeySize() { return 256; }
    static bool SelfTest();
    DCP_CIPHER_IDENTITY(TDCP_serpent)

    // Zeroes the round keys, then wipes IV and chaining value.
    void Burn() override;
    void EncryptECB(const void* Indata, void* Outdata) override;
    void DecryptECB(const void* Indata, void* Outdata) override;
    void EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count) override;
    void DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count) override;
    // CBC decryption as the base does it (the same stream-style tail), whole blocks in SIMD passes.
    void DecryptCBC(const void* Indata, void* Outdata, uint32_t Size) override;

    // The entry of the "serpent" table chosen when the key was set.
    const char* ImplementationName() const override { return fImpl->Name; }

protected:
    // Size div 8 whole key bytes, then the 1 bit at position Size (when Size < 256). For a size
    // such as 132 the last 4 key bits are not used, while the 1 bit still goes to bit 132.
    void ScheduleKey(const void* Key, uint32_t Size) override;

private:
    // Round keys K0..K32, four words each (K_i in words 4i..4i+3, the low word first).
    alignas(64) uint32_t l_key[132];
    const TImplementation<TSerpentCode>* fImpl = &ChooseSerpentImplementation();
};
