// SPDX-License-Identifier: GPL-3.0-or-later
// The ICE family of 64-bit block ciphers: Thin ICE (level 0, 8 rounds, 64-bit key), ICE (level 1,
// 16 rounds, 64-bit key) and ICE-2 (level 2, 32 rounds, 128-bit key). The three share the schedule,
// the block routines and the S-box tables; they differ only in identity and level.
#pragma once

#include <cstdint>

#include "crypto/cipher/blockcipher.h"

class TDCP_customice : public TDCP_blockcipher64 {
public:
    // The first construction in the process builds the shared S-box tables.
    explicit TDCP_customice(TComponent* AOwner = nullptr);
    ~TDCP_customice() override;

    // Zeroes the subkeys and the round count; the shared tables stay.
    void Burn() override;
    void EncryptECB(const void* Indata, void* Outdata) override;
    void DecryptECB(const void* Indata, void* Outdata) override;
    // Several blocks side by side, so that their rounds overlap.
    void EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count) override;
    void DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count) override;

protected:
    // Subkeys for a level from the first Size/8 bytes of Key (missing bytes count as zero).
    void ScheduleIceKey(const void* Key, uint32_t Size, uint32_t Level);

private:
    // Eight subkeys from index Start, drawn bit by bit from the four key words, which it rotates.
    void BuildSchedule(uint16_t (&KeyWords)[4], uint32_t Start, const uint8_t (&Row)[8]);

    uint32_t rounds;
    // Per round: word 0 keys the left 20-bit half, word 1 the right half, word 2 is the salt.
    uint32_t ik_keysched[32][3];
    // The four shared S-box tables, P-box applied.
    const uint32_t (*fSBox)[1024];
};

class TDCP_ice : public TDCP_customice {
public:
    explicit TDCP_ice(TComponent* AOwner = nullptr) : TDCP_customice(AOwner) {}

    static int32_t GetId() { return 20; }
    static std::string GetAlgorithm() { return "Ice"; }
    static int32_t GetMaxKeySize() { return 64; }
    static bool SelfTest();
    DCP_CIPHER_IDENTITY(TDCP_ice)

protected:
    void ScheduleKey(const void* Key, uint32_t Size) override { ScheduleIceKey(Key, Size, 1); }
};

class TDCP_thinice : public TDCP_customice {
public:
    explicit TDCP_thinice(TComponent* AOwner = nullptr) : TDCP_customice(AOwner) {}

    static int32_t GetId() { return 21; }
    static std::string GetAlgorithm() { return "Thin Ice"; }
    static int32_t GetMaxKeySize() { return 64; }
    static bool SelfTest();
    DCP_CIPHER_IDENTITY(TDCP_thinice)

protected:
    void ScheduleKey(const void* Key, uint32_t Size) override { ScheduleIceKey(Key, Size, 0); }
};

class TDCP_ice2 : public TDCP_customice {
public:
    explicit TDCP_ice2(TComponent* AOwner = nullptr) : TDCP_customice(AOwner) {}

    static int32_t GetId() { return 22; }
    static std::string GetAlgorithm() { return "Ice2"; }
    static int32_t GetMaxKeySize() { return 128; }
    static bool SelfTest();
    DCP_CIPHER_IDENTITY(TDCP_ice2)

protected:
    void ScheduleKey(const void* Key, uint32_t Size) override { ScheduleIceKey(Key, Size, 2); }
};
