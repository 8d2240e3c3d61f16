// SPDX-License-Identifier: GPL-3.0-or-later
// Independent implementations used as oracles: single-block functions and digests from
// libgcrypt (and whatever a test wraps itself), and the five chaining modes composed from a
// single-block function, written here separately from the product's mode code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crypto/cipher/blockcipher.h"
#include "tests/support/vectors.h"

class RefBlock {
public:
    virtual ~RefBlock() = default;
    virtual size_t BlockBytes() const = 0;
    virtual void Encrypt(const uint8_t* in, uint8_t* out) = 0;
    virtual void Decrypt(const uint8_t* in, uint8_t* out) = 0;
};

// A reference block cipher from two functions (for libraries other than libgcrypt).
std::unique_ptr<RefBlock> MakeRefBlock(size_t blockBytes, std::function<void(const uint8_t*, uint8_t*)> enc,
                                       std::function<void(const uint8_t*, uint8_t*)> dec);

// libgcrypt's ECB for a GCRY_CIPHER_* algorithm and key.
std::unique_ptr<RefBlock> GcryptBlock(int algo, const std::vector<uint8_t>& key);

// libgcrypt's digest for a GCRY_MD_* algorithm.
std::vector<uint8_t> GcryptDigest(int algo, const uint8_t* data, size_t size);

// RC4 from nettle over `data` with a fresh key schedule (libgcrypt refuses keys under 40 bits).
std::vector<uint8_t> NettleArcfour(const std::vector<uint8_t>& key, const std::vector<uint8_t>& data);

// The product's modes, composed from the reference block function: whole blocks by the mode,
// a partial tail always XORed with E of the chaining value (CTR: of the counter, then advanced).
// When finalCv is given it receives the chaining value the call leaves behind.
std::vector<uint8_t> RefModeEncrypt(RefBlock& ref, TDCP_ciphermode mode, std::vector<uint8_t> cv,
                                    const std::vector<uint8_t>& data, std::vector<uint8_t>* finalCv = nullptr);
std::vector<uint8_t> RefModeDecrypt(RefBlock& ref, TDCP_ciphermode mode, std::vector<uint8_t> cv,
                                    const std::vector<uint8_t>& data, std::vector<uint8_t>* finalCv = nullptr);

// Checks a keyed component against a keyed reference in all five modes, both directions, with
// random IVs and lengths (whole blocks and tails, short and across one to three of the modes'
// batch groups), separate buffers and in place, output and the chaining value left behind.
// `cipher` must already be initialised with the same key as `ref`.
void ExpectModesMatchReference(TDCP_blockcipher& cipher, RefBlock& ref, std::mt19937& rng);
// The same over the given message lengths in bytes (for lengths that cross batch widths).
void ExpectModesMatchReference(TDCP_blockcipher& cipher, RefBlock& ref, std::mt19937& rng,
                               const std::vector<size_t>& lengths);

// Checks one ECB block both ways, and in place.
void ExpectBlockMatchesReference(TDCP_blockcipher& cipher, RefBlock& ref, std::mt19937& rng);

std::vector<uint8_t> RandomVector(std::mt19937& rng, size_t n);

// Random keys of `bits` bits, each drawn as a full 64-byte buffer so that bytes past the key's
// length are present (and must be ignored); single blocks against every reference, then the
// five modes against the first. `makeRefs(key, bits)` gives the references for a key.
template <typename Cipher, typename MakeRefs>
void ExpectMatchesReferencesAtKeyLength(uint32_t bits, uint32_t seed, MakeRefs makeRefs, int keys = 6,
                                        int blocksPerKey = 16) {
    SCOPED_TRACE("key bits " + std::to_string(bits));
    std::mt19937 rng(seed);
    Cipher cipher;
    for (int k = 0; k < keys; ++k) {
        const std::vector<uint8_t> key = RandomVector(rng, 64);
        SCOPED_TRACE("key " + ToHex(key.data(), (bits + 7) / 8));
        cipher.Init(key.data(), bits, nullptr);
        std::vector<std::unique_ptr<RefBlock>> refs = makeRefs(key, bits);
        ASSERT_FALSE(refs.empty());
        for (auto& ref : refs)
            for (int b = 0; b < blocksPerKey; ++b)
                ExpectBlockMatchesReference(cipher, *ref, rng);
        if (k == 0)
            ExpectModesMatchReference(cipher, *refs.front(), rng);
    }
}

// The key block a component makes of a Size-bit key: its whole bytes, zero-filled to `bytes`.
std::vector<uint8_t> KeyWholeBytes(const std::vector<uint8_t>& key, uint32_t bits, size_t bytes);

// Random keys of `bits` bits, `keys` of them: eight blocks each checked both ways, and the five
// modes for the first three keys. `reference(key)` gives the reference for a key.
void ExpectMatchesReferenceOnRandomKeys(
    TDCP_blockcipher& cipher, uint32_t bits, int keys,
    const std::function<std::unique_ptr<RefBlock>(const std::vector<uint8_t>&)>& reference, std::mt19937& rng);
