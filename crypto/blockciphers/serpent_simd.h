// Serpent on several blocks at once in SIMD registers: the bitslice rounds run unchanged on
// vectors whose lanes hold the same word of different blocks (4 blocks per register with SSE2, 8
// with AVX2, 16 with AVX-512), two sets of registers side by side, so a pass takes 8, 16 or 32
// blocks. Used where blocks are independent: ECB over a buffer, CBC decryption.
#pragma once

#include <cstdint>

// Which code a Serpent component runs for independent blocks, chosen when it is keyed.
enum class TSerpentPath : uint8_t { Portable, Sse2, Avx2, Avx512 };

// The widest path this processor offers (Portable on other architectures and under
// LOCKVANE_CPU=portable).
TSerpentPath ChooseSerpentPath();

#if defined(__x86_64__)
namespace serpent_simd {

// Round keys K0..K32 as the component holds them (132 words). Each call does as many blocks as
// fill the path's passes, narrower passes after wider ones, and returns how many it did: fewer
// than 8 are left for the one-block code. In and out may be the same buffer.
uint64_t EncryptBlocks(TSerpentPath path, const uint32_t* key, const uint8_t* in, uint8_t* out, uint64_t n);
uint64_t DecryptBlocks(TSerpentPath path, const uint32_t* key, const uint8_t* in, uint8_t* out, uint64_t n);

// CBC decryption of whole blocks from the chaining value `cv`, which ends as the last ciphertext
// block done; returns the blocks done as above.
uint64_t DecryptCbc(TSerpentPath path, const uint32_t* key, uint8_t* cv, const uint8_t* in, uint8_t* out, uint64_t n);

}  // namespace serpent_simd
#endif
