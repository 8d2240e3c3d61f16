// The one list of algorithms: every cipher and hash class, in the order the window's sorted
// lists show them. The window, lockvane-cli, the contract tests and the benchmarks read it.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "crypto/cipher/blockcipher.h"
#include "crypto/cipher/cipher.h"
#include "crypto/hashes/hash.h"

// A class reference for ciphers: identity functions and a factory.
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

const std::vector<TDCP_cipherclass>& CipherClasses();
// The block ciphers of CipherClasses, in the same order.
const std::vector<TDCP_cipherclass>& BlockCipherClasses();
const std::vector<TDCP_hashclass>& HashClasses();

// Looks a name up as the command line does: ignoring case, blanks and hyphens ("thinice",
// "Thin Ice", "ripemd160"); "haval" also names the HAVAL class. Null when nothing matches.
const TDCP_cipherclass* FindCipherClass(const std::string& Name);
const TDCP_hashclass* FindHashClass(const std::string& Name);
