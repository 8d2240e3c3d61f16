// SPDX-License-Identifier: GPL-3.0-or-later
// Blowfish: 16 Feistel rounds on a 64-bit block, an 18-word P-array and four key-dependent
// S-boxes, all derived from the digits of pi by repeated encryption under the key. The key
// bytes are used cyclically, so every byte of a key of up to 448 bits counts.
#pragma once

#include <cstdint>

#include "crypto/blockciphers/sliced_sboxes.h"
#include "crypto/cipher/blockcipher.h"

struct TBlowfishCode;
template <typename Entry>
struct TImplementation;
struct TImplementationFamily;

// The entries of the Blowfish block code ("blowfish" in LOCKVANE_CPU), for the path tests and
// benchmarks.
TImplementationFamily BlowfishImplementations();

class TDCP_blowfish : public TDCP_blockcipher64 {
public:
    explicit TDCP_blowfish(TComponent* AOwner = nullptr) : TDCP_blockcipher64(AOwner) { Burn(); }
    ~TDCP_blowfish() override { Burn(); }

    static int32_t GetId() { return 5; }
    static std::string GetAlgorithm() { return "Blowfish"; }
    static int32_t GetMaxKeySize() { return 448; }
    // Two published single-block vectors, each encrypted and decrypted back.
    static bool SelfTest();
    DCP_CIPHER_IDENTITY(TDCP_blowfish)

    // Fills the S-boxes and the P-array (and their wide and byte-table copies) with 0xFF bytes, then burns IV and CV.
    void Burn() override;
    // One block, in place allowed; "Cipher not initialized" before Init and after Burn.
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
    // Only the whole bytes of the key are used; a 4-bit key holds none and is refused with
    // "Invalid key size".
    void ScheduleKey(const void* Key, uint32_t Size) override;

private:
    template <bool Forward>
    void CryptBlocks(const void* Indata, void* Outdata, uint32_t Count);

    alignas(64) uint32_t SBox[4][256];
    uint32_t PBox[18];
    // The same tables with every word w held as w | w << 40, for the block functions.
    alignas(64) uint64_t SBoxWide[4][256];
    uint64_t PBoxWide[18];
    // The S-boxes as byte tables, for passes of 64 blocks in AVX-512 registers.
    TByteSlicedSBoxes SBoxBytes;
    // The code for independent blocks on this processor; chosen with the key.
    const TImplementation<TBlowfishCode>* fCode = nullptr;
};
