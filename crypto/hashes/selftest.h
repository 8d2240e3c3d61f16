// The known-answer check every hash class runs in SelfTest: two texts, two expected digests.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crypto/hashes/hash.h"

// Checks a hash class against two known digests, passing each text through Init, UpdateStr and
// Final on one object. Each expected array must hold GetHashSize() / 8 bytes.
template <typename HashClass>
bool HashSelfTest(const std::string& Input1, const uint8_t* Expected1, const std::string& Input2,
                  const uint8_t* Expected2) {
    auto hash = std::make_unique<HashClass>(nullptr);
    std::vector<uint8_t> digest(static_cast<size_t>(HashClass::GetHashSize() / 8));
    hash->Init();
    hash->UpdateStr(Input1);
    hash->Final(digest.data());
    bool ok = std::memcmp(digest.data(), Expected1, digest.size()) == 0;
    // Final has burned the state, so the second text needs a fresh Init.
    hash->Init();
    hash->UpdateStr(Input2);
    hash->Final(digest.data());
    ok = ok && std::memcmp(digest.data(), Expected2, digest.size()) == 0;
    return ok;
}
