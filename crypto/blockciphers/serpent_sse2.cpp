// SPDX-License-Identifier: GPL-3.0-or-later
// Serpent with SSE2: 4 blocks per register, two registers side by side (8 blocks per pass).
#include "crypto/blockciphers/serpent_code.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "crypto/target_region.h"

LV_TARGET_REGION_BEGIN("sse2")

namespace serpent_sse2 {
namespace {

#include "crypto/blockciphers/serpent_bitslice.h"
#include "crypto/blockciphers/serpent_simd_passes.h"

// Lanes of 32-bit words: the bitslice templates use their operators (&, |, ^, ~, shifts, and a
// scalar key word applied to every lane).
typedef uint32_t V4 __attribute__((vector_size(16)));

struct Sse2 {
    using W = V4;
    using I = __m128i;
    static constexpr uint64_t kBlocks = 4;
    static W Load(const uint8_t* p) { return (W)_mm_loadu_si128(reinterpret_cast<const I*>(p)); }
    static void Store(uint8_t* p, W v) { _mm_storeu_si128(reinterpret_cast<I*>(p), (I)v); }
    // Four registers of whole blocks (one block per 128-bit lane each) become four registers of
    // words: after Transpose, register w holds word w of every block. The transposition works
    // within each 128-bit lane, so it is its own inverse.
    static void Transpose(W& a, W& b, W& c, W& d) {
        const I t0 = _mm_unpacklo_epi32((I)a, (I)b), t1 = _mm_unpacklo_epi32((I)c, (I)d);
        const I t2 = _mm_unpackhi_epi32((I)a, (I)b), t3 = _mm_unpackhi_epi32((I)c, (I)d);
        a = (W)_mm_unpacklo_epi64(t0, t1);
        b = (W)_mm_unpackhi_epi64(t0, t1);
        c = (W)_mm_unpacklo_epi64(t2, t3);
        d = (W)_mm_unpackhi_epi64(t2, t3);
    }
    // The CBC chaining values of the register of blocks at `in`: the block before each of them.
    static W Previous(const uint8_t* cv, const uint8_t*) { return Load(cv); }
};

}  // namespace

[[gnu::flatten]] uint64_t EncryptBlocks(const uint32_t* key, const uint8_t* in, uint8_t* out, uint64_t n) {
    const uint64_t done = EcbLoop<Sse2, true>(key, in, out, n);
    return done;
}

[[gnu::flatten]] uint64_t DecryptBlocks(const uint32_t* key, const uint8_t* in, uint8_t* out, uint64_t n) {
    const uint64_t done = EcbLoop<Sse2, false>(key, in, out, n);
    return done;
}

[[gnu::flatten]] uint64_t DecryptCbc(const uint32_t* key, uint8_t* cv, const uint8_t* in, uint8_t* out, uint64_t n) {
    const uint64_t done = CbcLoop<Sse2>(key, cv, in, out, n);
    return done;
}

}  // namespace serpent_sse2

LV_TARGET_REGION_END()

#endif
