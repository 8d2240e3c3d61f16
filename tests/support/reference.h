// Independent implementations used as oracles: single-block functions and digests from
// libgcrypt (and whatever a test wraps itself), and the five chaining modes composed from a
// single-block function, written here separately from the product's mode code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "crypto/cipher/blockcipher.h"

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
