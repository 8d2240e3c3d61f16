// SPDX-License-Identifier: GPL-3.0-or-later
// The class reference of a cipher, what "class of TDCP_cipher" holds: the class's identity
// functions and a factory. The list of algorithms holds one per class, and every instance gives
// its own through ClassType(), so a caller holding an instance never has to look its class up.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

class TComponent;
class TDCP_cipher;
class TDCP_blockcipher;

class TDCP_cipherclass {
public:
    template <typename T>
    static TDCP_cipherclass Of() {
        TDCP_cipherclass c;
        c.fId = &T::GetId;
        c.fAlgorithm = &T::GetAlgorithm;
        c.fMaxKeySize = &T::GetMaxKeySize;
        c.fSelfTest = &T::SelfTest;
        if constexpr (std::is_base_of_v<TDCP_blockcipher, T>)
            c.fBlockSize = &T::GetBlockSize;
        c.fCreate = [](TComponent* owner) -> TDCP_cipher* { return new T(owner); };
        return c;
    }

    int32_t GetId() const { return fId(); }
    std::string GetAlgorithm() const { return fAlgorithm(); }
    int32_t GetMaxKeySize() const { return fMaxKeySize(); }
    // Block size in bits; 0 for the stream cipher.
    int32_t GetBlockSize() const { return fBlockSize ? fBlockSize() : 0; }
    bool IsBlockCipher() const { return fBlockSize != nullptr; }
    bool SelfTest() const { return fSelfTest(); }
    TDCP_cipher* Create(TComponent* AOwner = nullptr) const { return fCreate(AOwner); }

private:
    int32_t (*fId)() = nullptr;
    std::string (*fAlgorithm)() = nullptr;
    int32_t (*fMaxKeySize)() = nullptr;
    int32_t (*fBlockSize)() = nullptr;
    bool (*fSelfTest)() = nullptr;
    TDCP_cipher* (*fCreate)(TComponent*) = nullptr;
};
