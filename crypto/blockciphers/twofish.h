// SPDX-License-Identifier: GPL-3.0-or-later
// Twofish: 16 rounds on a 128-bit block, keys of 128, 192 or 256 bits, in the fully keyed form
// (the key-dependent S-boxes and the MDS matrix merged into four 256-word tables per key).
// Keys of other lengths are padded with zero bytes to the next of those three lengths; a
// 160-bit key therefore runs as a 192-bit key ending in four zero bytes.
#pragma once

#include <cstdint>

#include "crypto/blockciphers/twofish_code.h"
#include "crypto/cipher/blockcipher.h"

class TDCP_twofish : public TDCP_blockcipher128 {
public:
    explicit TDCP_twofish(TComponent* AOwner = nullptr);
    ~TDCP_twofish() override;

    static int32_t GetId() { return 6; }
    static std::string GetAlgorithm() { return "Twofish"; }
    static int32_t GetMaxKeySize() { return 256; }
    // The designers' iterated known-answer test (49 steps) for 128-, 192- and 256-bit keys.
    static bool SelfTest();
    DCP_CIPHER_IDENTITY(TDCP_twofish)

    // Fills the key schedule with 0xFF bytes, then burns IV and CV.
    void Burn() override;
    // One block, in place allowed; "Cipher not initialized" before Init and after Burn.
    void EncryptECB(const void* Indata, void* Outdata) override;
    void DecryptECB(const void* Indata, void* Outdata) override;
    // Several blocks side by side, so that their rounds overlap: in SIMD registers where the
    // processor offers them, the blocks left over in the portable code.
    void EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count) override;
    void DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count) override;
    // CBC encryption with the chaining value kept in registers from block to block.
    void EncryptCBC(const void* Indata, void* Outdata, uint32_t Size) override;

    // The entry of the "twofish" table chosen when the key was set.
    const char* ImplementationName() const override { return fImpl->Name; }

protected:
    void ScheduleKey(const void* Key, uint32_t Size) override;

private:
    template <bool Decrypt>
    void Blocks(const void* Indata, void* Outdata, uint32_t Count);

    // K0..K3 input whitening, K4..K7 output whitening, K8..K39 two per round.
    uint32_t SubKeys[40];
    // g as four lookups: g(X) = sbox[0][X byte 0] ^ sbox[1][byte 1] ^ sbox[2][byte 2] ^ sbox[3][byte 3].
    alignas(64) uint32_t sbox[4][256];
    const TImplementation<TTwofishCode>* fImpl = &ChooseTwofishImplementation();
};
