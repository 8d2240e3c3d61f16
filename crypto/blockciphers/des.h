// DES and Triple DES (encrypt-decrypt-encrypt) on 64-bit blocks. The parity bit of every key byte
// is ignored; there is no parity or weak-key check.
#pragma once

#include "crypto/cipher/blockcipher.h"

// The DES routines both components share. A schedule is 32 words: two per round, in encryption
// order, in the layout the table-driven round function reads.
class TDCP_customdes : public TDCP_blockcipher64 {
public:
    explicit TDCP_customdes(TComponent* AOwner = nullptr) : TDCP_blockcipher64(AOwner) {}

protected:
    // Fills one 32-word schedule from 8 key bytes.
    static void MakeSchedule(const uint8_t* Key, uint32_t* Schedule);
    // One block under one schedule; the input is read in full before the output is written.
    static void EncryptBlock(const void* Indata, void* Outdata, const uint32_t* Schedule);
    static void DecryptBlock(const void* Indata, void* Outdata, const uint32_t* Schedule);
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

    // Zeroes the schedule.
    void Burn() override;
    void EncryptECB(const void* Indata, void* Outdata) override;
    void DecryptECB(const void* Indata, void* Outdata) override;

protected:
    // The key is the first Size/8 whole bytes, zero-filled to 8.
    void ScheduleKey(const void* Key, uint32_t Size) override;

private:
    uint32_t KeyData[32];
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

    // Zeroes the three schedules.
    void Burn() override;
    // Encrypt with K1, decrypt with K2, encrypt with K3 (and the reverse to decrypt).
    void EncryptECB(const void* Indata, void* Outdata) override;
    void DecryptECB(const void* Indata, void* Outdata) override;

protected:
    // The first Size/8 whole key bytes, zero-filled to 24: K1 = bytes 0-7, K2 = bytes 8-15, and
    // K3 = K1 for keys of at most 128 bits, otherwise bytes 16-23 (so a 160-bit key has a K3 of
    // its last four bytes followed by four zero bytes).
    void ScheduleKey(const void* Key, uint32_t Size) override;

private:
    uint32_t KeyData[96];
};
