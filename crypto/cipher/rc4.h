// SPDX-License-Identifier: GPL-3.0-or-later
// RC4. Every Encrypt/Decrypt call starts its two stream indices afresh at zero while the state
// permutation carries over; encrypted files depend on this, so it stays.
#pragma once

#include "crypto/cipher/cipher.h"

class TDCP_rc4 : public TDCP_cipher {
public:
    explicit TDCP_rc4(TComponent* AOwner = nullptr);
    ~TDCP_rc4() override;

    static int32_t GetId() { return 19; }
    static std::string GetAlgorithm() { return "RC4"; }
    static int32_t GetMaxKeySize() { return 2048; }
    static bool SelfTest();
    DCP_CIPHER_IDENTITY(TDCP_rc4)

    // A key must hold at least one whole byte: Size 4 passes the base check but is rejected
    // here with "Invalid key size".
    void Init(const void* Key, uint32_t Size, const void* InitVector) override;
    void Burn() override;
    void Reset() override;
    void Encrypt(const void* Indata, void* Outdata, uint32_t Size) override;
    void Decrypt(const void* Indata, void* Outdata, uint32_t Size) override;

private:
    // The state permutation and its copy from right after the key schedule. Entries are bytes
    // held in 32-bit words, which the keystream loop reads and writes faster than bytes.
    uint32_t KeyData[256];
    uint32_t KeyOrg[256];
};
