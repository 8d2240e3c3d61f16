// SPDX-License-Identifier: GPL-3.0-or-later
// The known-answer checks the components run in SelfTest: a hash digests texts and compares the
// digests, a block cipher takes one block through encryption and back. Each check runs every
// case, so one failing case cannot hide behind an earlier one.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "crypto/cipher/blockcipher.h"
#include "crypto/hashes/hash.h"

template <typename HashClass>
bool HashSelfTest(const std::string& Input1, const uint8_t* Expected1, const std::string& Input2,
                  const uint8_t* Expected2) {
    auto hash = std::make_unique<HashClass>(nullptr);
    std::vector<uint8_t> digest(static_cast<size_t>(HashClass::GetHashSize() / 8));
    hash->Init();
    hash->UpdateStr(Input1);
    hash->Final(digest.data());
    bool ok = std::memcmp(digest.data(), Expected1, digest.size()) == 0;
    hash->Init();
    hash->UpdateStr(Input2);
    hash->Final(digest.data());
    ok = ok && std::memcmp(digest.data(), Expected2, digest.size()) == 0;
    return ok;
}

// One block of a cipher's known answer. A null Expected is for a cipher without a published
// answer: the block must then only change under encryption.
struct CipherKnownAnswer {
    const uint8_t* Key;
    uint32_t KeyBits;
    const uint8_t* Plain;
    const uint8_t* Expected;
};

// For each case: Init with the key and no IV, encrypt the plaintext and compare, Reset, decrypt
// in place and compare with the plaintext, Burn.
template <typename CipherClass>
bool CipherSelfTest(std::initializer_list<CipherKnownAnswer> Cases) {
    constexpr size_t kBytes = static_cast<size_t>(CipherClass::GetBlockSize() / 8);
    auto cipher = std::make_unique<CipherClass>(nullptr);
    bool ok = true;
    for (const CipherKnownAnswer& c : Cases) {
        uint8_t block[kBytes];
        cipher->Init(c.Key, c.KeyBits, nullptr);
        cipher->EncryptECB(c.Plain, block);
        if (c.Expected != nullptr)
            ok = std::memcmp(block, c.Expected, kBytes) == 0 && ok;
        else
            ok = std::memcmp(block, c.Plain, kBytes) != 0 && ok;
        cipher->Reset();
        cipher->DecryptECB(block, block);
        ok = std::memcmp(block, c.Plain, kBytes) == 0 && ok;
        cipher->Burn();
    }
    return ok;
}
