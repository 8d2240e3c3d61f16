// SPDX-License-Identifier: GPL-3.0-or-later
// RC2 (RFC 2268): 64-bit blocks of four 16-bit words, sixteen mixing and two mashing rounds over
// an expanded key of 64 words. Keys are always expanded with an effective key length of 1024 bits,
// whatever their own length.
#pragma once

#include <cstdint>

#include "crypto/cipher/blockcipher.h"

struct TRc2Code;
template <typename Entry>
struct TImplementation;
struct TImplementationFamily;

// The entries of the RC2 block code ("rc2" in LOCKVANE_CPU), for the path tests and benchmarks.
TImplementationFamily Rc2Implementations();

class TDCP_rc2 : public TDCP_blockcipher64 {
public:
    explicit TDCP_rc2(TComponent* AOwner = nullptr) : TDCP_blockcipher64(AOwner) { Burn(); }
    ~TDCP_rc2() override { Burn(); }

    static int32_t GetId() { return 1; }
    static std::string GetAlgorithm() { return "RC2"; }
    static int32_t GetMaxKeySize() { return 1024; }
    static bool SelfTest();
    DCP_CIPHER_IDENTITY(TDCP_rc2)

    // Zeroes the expanded key.
    void Burn() override;
    void EncryptECB(const void* Indata, void* Outdata) override;
    void DecryptECB(const void* Indata, void* Outdata) override;
    // Eight or sixteen blocks at once in vector lanes where the processor has them.
    void EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count) override;
    void DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count) override;
    // The code chosen when the key was set ("portable" before).
    const char* ImplementationName() const override;

protected:
    // Expands the first Size/8 key bytes; a key without a whole byte (4 bits) is rejected with
    // "Invalid key size".
    void ScheduleKey(const void* Key, uint32_t Size) override;

private:
    // K[0..63], each word little-endian from bytes 2i and 2i + 1 of the expansion.
    uint16_t KeyData[64];
    // Each of those words in eight lanes, for the vector path.
    alignas(16) uint16_t KeyLanes[64][8];
    // The code for this processor; chosen when the key is scheduled.
    const TImplementation<TRc2Code>* fCode = nullptr;
};
