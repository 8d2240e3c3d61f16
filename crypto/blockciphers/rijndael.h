// SPDX-License-Identifier: GPL-3.0-or-later
// Rijndael: the AES block cipher (128-bit block; 10, 12 or 14 rounds). Keys whose length is not
// 128, 192 or 256 bits are extended with zero bytes to the next of those lengths (a 160-bit key
// runs as a 192-bit one); encrypted files depend on this. Processors with AES instructions run
// them (see rijndael_code.h); others run table rounds in both directions.
#pragma once

#include "crypto/blockciphers/rijndael_code.h"
#include "crypto/cipher/blockcipher.h"

class TDCP_rijndael : public TDCP_blockcipher128 {
public:
    explicit TDCP_rijndael(TComponent* AOwner = nullptr) : TDCP_blockcipher128(AOwner) { Burn(); }
    ~TDCP_rijndael() override { Burn(); }

    static int32_t GetId() { return 9; }
    static std::string GetAlgorithm() { return "Rijndael"; }
    static int32_t GetMaxKeySize() { return 256; }
    static bool SelfTest();
    DCP_CIPHER_IDENTITY(TDCP_rijndael)

    // Zeroes the round count and both schedules, then wipes IV and chaining value.
    void Burn() override;
    void EncryptECB(const void* Indata, void* Outdata) override;
    void DecryptECB(const void* Indata, void* Outdata) override;
    void EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count) override;
    void DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count) override;
    // CBC as the base does it (the same stream-style tail), with the whole blocks on the AES
    // instructions when the processor has them.
    void EncryptCBC(const void* Indata, void* Outdata, uint32_t Size) override;
    void DecryptCBC(const void* Indata, void* Outdata, uint32_t Size) override;

    // The entry of the "rijndael" table chosen when the key was set.
    const char* ImplementationName() const override { return fImpl->Name; }

protected:
    // Whole key bytes (Size div 8) zero-extended to 16, 24 or 32 bytes; any size the base accepts.
    void ScheduleKey(const void* Key, uint32_t Size) override;

private:
    static constexpr int kMaxRounds = 14;

    uint32_t numrounds;
    // Row r holds round key r in words 0..3 (words 4..7 are never used), in memory order, which
    // is also the form the AES instructions take.
    alignas(64) uint32_t rk[kMaxRounds + 1][8];
    // The same keys for the equivalent inverse cipher: rows 1..numrounds-1 through InvMixColumns.
    alignas(64) uint32_t drk[kMaxRounds + 1][8];
    const TImplementation<TRijndaelCode>* fImpl = &ChooseRijndaelImplementation();
};
