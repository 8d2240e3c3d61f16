// SPDX-License-Identifier: GPL-3.0-or-later
// Block ciphers: the base every block cipher derives from, and the 64- and 128-bit sized bases
// that hold the IV and chaining value and implement the five chaining modes. A concrete cipher
// supplies its identity, ScheduleKey, EncryptECB, DecryptECB, Burn and SelfTest.
#pragma once

#include <cstdint>

#include "crypto/cipher/cipher.h"

class EDCP_blockcipher : public EDCP_cipher {
public:
    using EDCP_cipher::EDCP_cipher;
};

enum TDCP_ciphermode : uint8_t { cmCBC = 0, cmCFB8bit = 1, cmCFBblock = 2, cmOFB = 3, cmCTR = 4 };

class TDCP_blockcipher : public TDCP_cipher {
public:
    explicit TDCP_blockcipher(TComponent* AOwner = nullptr) : TDCP_cipher(AOwner) {}

    static constexpr int32_t GetBlockSize() { return -1; }
    virtual int32_t BlockSize() const { return GetBlockSize(); }
    void SetBlockSize(int32_t) {}

    TDCP_ciphermode CipherMode() const { return fCipherMode; }

    // The name of the code the component runs on this processor, as its family's table of
    // implementations lists it ("portable" for a component without accelerated code).
    virtual const char* ImplementationName() const { return "portable"; }
    void SetCipherMode(TDCP_ciphermode Mode) { fCipherMode = Mode; }

    virtual void SetIV(const void* /*Value*/) {}
    virtual void GetIV(void* /*Value*/) {}
    // One block; In and Out may be the same buffer.
    virtual void EncryptECB(const void* /*Indata*/, void* /*Outdata*/) {}
    virtual void DecryptECB(const void* /*Indata*/, void* /*Outdata*/) {}
    // Count whole, independent blocks in one call (ECB over a buffer); In and Out may be the
    // same buffer. The default loops over EncryptECB/DecryptECB; ciphers override it with
    // interleaved or SIMD code. The modes call it wherever their blocks do not depend on
    // each other.
    virtual void EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count);
    virtual void DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count);
    // The modes hand their independent blocks to the batch entry in groups of at most this many
    // bytes, staged in a buffer of this size on the stack.
    static constexpr uint32_t kBatchBytes = 1024;
    virtual void EncryptCBC(const void*, void*, uint32_t) {}
    virtual void DecryptCBC(const void*, void*, uint32_t) {}
    virtual void EncryptCFB8bit(const void*, void*, uint32_t) {}
    virtual void DecryptCFB8bit(const void*, void*, uint32_t) {}
    virtual void EncryptCFBblock(const void*, void*, uint32_t) {}
    virtual void DecryptCFBblock(const void*, void*, uint32_t) {}
    virtual void EncryptOFB(const void*, void*, uint32_t) {}
    virtual void DecryptOFB(const void*, void*, uint32_t) {}
    virtual void EncryptCTR(const void*, void*, uint32_t) {}
    virtual void DecryptCTR(const void*, void*, uint32_t) {}

    // Dispatch on CipherMode.
    void Encrypt(const void* Indata, void* Outdata, uint32_t Size) override;
    void Decrypt(const void* Indata, void* Outdata, uint32_t Size) override;

    // The string operations always use CFB-8 from the current chaining value.
    std::string EncryptString(const std::string& Str) override;
    std::string DecryptString(const std::string& Str) override;
    std::u16string EncryptUnicodeString(const std::u16string& Str) override;
    std::u16string DecryptUnicodeString(const std::u16string& Str) override;

protected:
    // Key setup from Size bits of Key; runs after the base has accepted the size.
    virtual void ScheduleKey(const void* /*Key*/, uint32_t /*Size*/) {}

private:
    TDCP_ciphermode fCipherMode = cmCBC;
};

// The chaining modes for a block of N bytes.
template <uint32_t N>
class TDCP_sizedblockcipher : public TDCP_blockcipher {
public:
    explicit TDCP_sizedblockcipher(TComponent* AOwner = nullptr) : TDCP_blockcipher(AOwner) {
        TDCP_sizedblockcipher::Burn();
    }

    // Base checks, ScheduleKey, then IV := InitVector, or E(zero block) when it is null.
    void Init(const void* Key, uint32_t Size, const void* InitVector) override;
    void Burn() override;
    void Reset() override;
    void SetIV(const void* Value) override;
    // Returns the current chaining value.
    void GetIV(void* Value) override;

    void EncryptCBC(const void* Indata, void* Outdata, uint32_t Size) override;
    void DecryptCBC(const void* Indata, void* Outdata, uint32_t Size) override;
    void EncryptCFB8bit(const void* Indata, void* Outdata, uint32_t Size) override;
    void DecryptCFB8bit(const void* Indata, void* Outdata, uint32_t Size) override;
    void EncryptCFBblock(const void* Indata, void* Outdata, uint32_t Size) override;
    void DecryptCFBblock(const void* Indata, void* Outdata, uint32_t Size) override;
    void EncryptOFB(const void* Indata, void* Outdata, uint32_t Size) override;
    void DecryptOFB(const void* Indata, void* Outdata, uint32_t Size) override;
    void EncryptCTR(const void* Indata, void* Outdata, uint32_t Size) override;
    void DecryptCTR(const void* Indata, void* Outdata, uint32_t Size) override;

protected:
    // CV as a big-endian counter, plus one, wrapping.
    void AdvanceCounter();
    // The partial tail of CBC, block CFB and OFB (r bytes, 0 < r < N): CV := E(CV), and the
    // output is the input XOR the first r bytes of the new CV.
    void EncryptTail(const uint8_t* In, uint8_t* Out, uint32_t r);
    // Raises "Cipher not initialized" unless initialised; cheap enough for every block.
    void RequireInitialized() const {
        if (!fInitialized) [[unlikely]]
            ThrowNotInitialized();
    }
    [[noreturn, gnu::cold, gnu::noinline]] static void ThrowNotInitialized();

    alignas(16) uint8_t IV[N];
    alignas(16) uint8_t CV[N];
};

// The cipher as a block cipher when its class is one (RC4 is not), asked of its class reference.
inline TDCP_blockcipher* AsBlockCipher(TDCP_cipher& Cipher) {
    return Cipher.ClassType().IsBlockCipher() ? static_cast<TDCP_blockcipher*>(&Cipher) : nullptr;
}
inline const TDCP_blockcipher* AsBlockCipher(const TDCP_cipher& Cipher) {
    return Cipher.ClassType().IsBlockCipher() ? static_cast<const TDCP_blockcipher*>(&Cipher) : nullptr;
}

class TDCP_blockcipher64 : public TDCP_sizedblockcipher<8> {
public:
    explicit TDCP_blockcipher64(TComponent* AOwner = nullptr) : TDCP_sizedblockcipher(AOwner) {}
    static constexpr int32_t GetBlockSize() { return 64; }
    int32_t BlockSize() const override { return GetBlockSize(); }
};

class TDCP_blockcipher128 : public TDCP_sizedblockcipher<16> {
public:
    explicit TDCP_blockcipher128(TComponent* AOwner = nullptr) : TDCP_sizedblockcipher(AOwner) {}
    static constexpr int32_t GetBlockSize() { return 128; }
    int32_t BlockSize() const override { return GetBlockSize(); }
};

extern template class TDCP_sizedblockcipher<8>;
extern template class TDCP_sizedblockcipher<16>;
