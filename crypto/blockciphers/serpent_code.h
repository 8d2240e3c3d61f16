// SPDX-License-Identifier: GPL-3.0-or-later
// The code a Serpent component runs for independent blocks (ECB over a buffer, CBC decryption),
// chosen when it is keyed from an ordered table (family "serpent"). The SIMD entries run the
// bitslice rounds unchanged on vectors whose lanes hold the same word of different blocks (4
// blocks per register with SSE2, 8 with AVX2, 16 with AVX-512), two sets of registers side by
// side, so a pass takes 8, 16 or 32 blocks; the portable entry leaves everything to the
// one-block code.
#pragma once

#include <cstdint>

#include "crypto/implementation.h"

struct TSerpentCode {
    // Round keys K0..K32 as the component holds them (132 words). Each call does as many blocks
    // as fill the entry's passes, narrower passes after wider ones, and returns how many it did:
    // fewer than 8 are left for the one-block code. In and out may be the same buffer. Null: none.
    uint64_t (*EncryptBlocks)(const uint32_t* key, const uint8_t* in, uint8_t* out, uint64_t n);
    uint64_t (*DecryptBlocks)(const uint32_t* key, const uint8_t* in, uint8_t* out, uint64_t n);
    // CBC decryption of whole blocks from the chaining value `cv`, which ends as the last
    // ciphertext block done; returns the blocks done as above.
    uint64_t (*DecryptCbc)(const uint32_t* key, uint8_t* cv, const uint8_t* in, uint8_t* out, uint64_t n);
};

const TImplementation<TSerpentCode>& ChooseSerpentImplementation();
TImplementationFamily SerpentImplementations();

#if defined(__x86_64__)
// The entry points of each instruction-set file, each going on to the next narrower one for what
// its passes leave.
#define LOCKVANE_SERPENT_ENTRY_POINTS                                                         \
    uint64_t EncryptBlocks(const uint32_t* key, const uint8_t* in, uint8_t* out, uint64_t n); \
    uint64_t DecryptBlocks(const uint32_t* key, const uint8_t* in, uint8_t* out, uint64_t n); \
    uint64_t DecryptCbc(const uint32_t* key, uint8_t* cv, const uint8_t* in, uint8_t* out, uint64_t n);
namespace serpent_sse2 {
LOCKVANE_SERPENT_ENTRY_POINTS
}
namespace serpent_avx2 {
LOCKVANE_SERPENT_ENTRY_POINTS
}
namespace serpent_avx512 {
LOCKVANE_SERPENT_ENTRY_POINTS
}
#undef LOCKVANE_SERPENT_ENTRY_POINTS
#endif
