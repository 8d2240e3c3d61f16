// SPDX-License-Identifier: GPL-3.0-or-later
// DES and Triple DES (encrypt-decrypt-encrypt) on 64-bit blocks. The parity bit of every key byte
// is ignored; there is no parity or weak-key check.
#pragma once

#include "crypto/cipher/blockcipher.h"

struct TDesCode;
template <typename Entry>
struct TImplementation;
struct TImplementationFamily;

// The entries of the DES block code ("des" in LOCKVANE_CPU), for the path tests and benchmarks.
TImplementationFamily DesImplementations();

// The DES routines both components share. A component holds its round keys twice, in the order
// encryption applies them and in the order decryption does, one pass of 16 rounds per DES key
// (one pass for DES, three for Triple DES).
class TDCP_customdes : public TDCP_blockcipher64 {
public:
    explicit TDCP_customdes(TComponent* AOwner = nullptr) : TDCP_blockcipher64(AOwner) {}

    // Zeroes the round keys.
    void Burn() override;
    void EncryptECB(const void* Indata, void* Outdata) override;
    void DecryptECB(const void* Indata, void* Outdata) override;
    // Several blocks side by side, so that their rounds overlap.
    void EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count) override;
    void DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count) override;
    // CBC encryption is one chain of blocks; here the chaining value stays in the cipher's own
    // representation from block to block, so only the rounds are on the chain.
    void EncryptCBC(const void* Indata, void* Outdata, uint32_t Size) override;
    // The block code chosen when the key was set ("portable" before).
    const char* ImplementationName() const override;

protected:
    // The round keys of Passes passes (1 or 3) from 8 key bytes per pass, in the order the
    // passes encrypt; the passes alternate between encryption and decryption.
    void SetKeys(const uint8_t* Keys, int Passes);

private:
    // Count blocks through the passes of one direction's schedule.
    void Blocks(const uint8_t* In, uint8_t* Out, uint32_t Count, bool Decrypt) const;

    int fPasses = 0;
    // The block code for this processor; chosen with the key.
    const TImplementation<TDesCode>* fCode = nullptr;
    // Per direction, the round keys as the rounds consume them: the keys the two halves start
    // with, then one key difference per round (16 per pass).
    uint64_t fEncrypt[2 + 48];
    uint64_t fDecrypt[2 + 48];
    // The round keys for the byte-lane code, per direction and round in the order applied: bytes 0-3 of
    // the key words the even and the odd S-boxes meet, each repeated four times.
    uint32_t fLaneKeys[2][48][8];
};

class TDCP_des : public TDCP_customdes {
public:
    explicit TDCP_des(TComponent* AOwner = nullptr) : TDCP_customdes(AOwner) { Burn(); }
    ~TDCP_des() override { Burn(); }

    static int32_t GetId() { return 23; }
    static std::string GetAlgorithm() { return "DES"; }
    static int32_t GetMaxKeySize() { return 64; }
    static bool SelfTest();
    DCP_CIPHER_IDENTITY(TDCP_des)

protected:
    // The key is the first Size/8 whole bytes, zero-filled to 8.
    void ScheduleKey(const void* Key, uint32_t Size) override;
};

class TDCP_3des : public TDCP_customdes {
public:
    explicit TDCP_3des(TComponent* AOwner = nullptr) : TDCP_customdes(AOwner) { Burn(); }
    ~TDCP_3des() override { Burn(); }

    static int32_t GetId() { return 24; }
    static std::string GetAlgorithm() { return "3DES"; }
    static int32_t GetMaxKeySize() { return 192; }
    static bool SelfTest();
    DCP_CIPHER_IDENTITY(TDCP_3des)

protected:
    // Encrypt with K1, decrypt with K2, encrypt with K3 (and the reverse to decrypt). The key is
    // the first Size/8 whole key bytes, zero-filled to 24: K1 = bytes 0-7, K2 = bytes 8-15, and
    // K3 = K1 for keys of at most 128 bits, otherwise bytes 16-23 (so a 160-bit key has a K3 of
    // its last four bytes followed by four zero bytes).
    void ScheduleKey(const void* Key, uint32_t Size) override;
};
