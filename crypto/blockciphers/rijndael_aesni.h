// Rijndael on the processor's AES instructions: one block at a time on AES-NI, and many blocks
// in flight for the calls whose blocks are independent (ECB over a buffer, CBC decryption), four
// per register with VAES on AVX-512, two with VAES on AVX2, one with plain AES-NI. The round keys
// are the component's own rows (words 0..3 of each 32-byte row, in memory order), which is the
// form the instructions take; the decryption rows are those of the equivalent inverse cipher.
#pragma once

#include <cstdint>

#include "crypto/blockciphers/rijndael_keyschedule.h"

// Which code a Rijndael component runs, chosen when it is keyed.
enum class TAesPath : uint8_t { Table, AesNi, Vaes256, Vaes512 };

// The widest path this processor offers (Table without AES instructions, on other architectures
// and under LOCKVANE_CPU=portable).
TAesPath ChooseAesPath();

#if defined(__x86_64__)
namespace aes_hw {

using rijndael_detail::Row;

// The key expansion with the instructions' own S-box and InvMixColumns (no table lookups, so its
// timing does not depend on the key). Same rows as the table code; returns the round count.
uint32_t ExpandKey(const uint8_t* key, uint32_t len, Row* rk, Row* drk);

void EncryptBlock(const Row* rk, uint32_t rounds, const uint8_t* in, uint8_t* out);
void DecryptBlock(const Row* drk, uint32_t rounds, const uint8_t* in, uint8_t* out);

// `n` independent blocks; in and out may be the same buffer.
void EncryptBlocks(TAesPath path, const Row* rk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n);
void DecryptBlocks(TAesPath path, const Row* drk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n);

// CBC over `n` whole blocks from the chaining value `cv`, which ends as the last ciphertext
// block; in and out may be the same buffer.
void EncryptCbc(const Row* rk, uint32_t rounds, uint8_t* cv, const uint8_t* in, uint8_t* out, uint64_t n);
void DecryptCbc(TAesPath path, const Row* drk, uint32_t rounds, uint8_t* cv, const uint8_t* in, uint8_t* out,
                uint64_t n);

}  // namespace aes_hw
#endif
