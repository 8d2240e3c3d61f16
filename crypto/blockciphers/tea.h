// SPDX-License-Identifier: GPL-3.0-or-later
// TEA-family 64-bit block cipher with a 128-bit key and 32 cycles. Its half update adds four
// terms, (z << 4) + (k0 XOR z) + (sum XOR (z >> 5)) + k1, where published TEA XORs three, so its
// ciphertexts are its own; encrypted files depend on exactly this form.
#pragma once

#include <cstdint>

#include "crypto/cipher/blockcipher.h"

class TDCP_tea : public TDCP_blockcipher64 {
public:
    explicit TDCP_tea(TComponent* AOwner = nullptr) : TDCP_blockcipher64(AOwner) { Burn(); }
    ~TDCP_tea() override { Burn(); }

    static int32_t GetId() { return 25; }
    static std::string GetAlgorithm() { return "Tea"; }
    static int32_t GetMaxKeySize() { return 128; }
    static bool SelfTest();
    DCP_CIPHER_IDENTITY(TDCP_tea)

    // Zeroes the key words.
    void Burn() override;
    void EncryptECB(const void* Indata, void* Outdata) override;
    void DecryptECB(const void* Indata, void* Outdata) override;
    // Several blocks side by side, so that their cycles overlap.
    void EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count) override;
    void DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count) override;

protected:
    // Key words k0..k3 big-endian from the first Size/8 key bytes; missing bytes count as zero.
    void ScheduleKey(const void* Key, uint32_t Size) override;

private:
    uint32_t KeyData[4];
};
