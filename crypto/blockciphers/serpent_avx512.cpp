// SPDX-License-Identifier: GPL-3.0-or-later
// Serpent with AVX-512: 16 blocks per register, two registers side by side (32 blocks per pass);
// what is left goes on to AVX2.
#include "crypto/blockciphers/serpent_code.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "crypto/target_region.h"

// GCC 12 reports the deliberately undefined pass-through operand inside its own unmasked
// AVX-512 intrinsics as (possibly) uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

LV_TARGET_REGION_BEGIN("avx512f,avx2")

namespace serpent_avx512 {
namespace {

#include "crypto/blockciphers/serpent_bitslice.h"
#include "crypto/blockciphers/serpent_simd_passes.h"

// Lanes of 32-bit words: the bitslice templates use their operators (&, |, ^, ~, shifts, and a
// scalar key word applied to every lane).
typedef uint32_t V16 __attribute__((vector_size(64)));

struct Avx512 {
    using W = V16;
    using I = __m512i;
    static constexpr uint64_t kBlocks = 16;
    static W Load(const uint8_t* p) { return (W)_mm512_loadu_si512(p); }
    static void Store(uint8_t* p, W v) { _mm512_storeu_si512(p, (I)v); }
    // Four registers of whole blocks (one block per 128-bit lane each) become four registers of
    // words: after Transpose, register w holds word w of every block. The transposition works
    // within each 128-bit lane, so it is its own inverse.
    static void Transpose(W& a, W& b, W& c, W& d) {
        const I t0 = _mm512_unpacklo_epi32((I)a, (I)b), t1 = _mm512_unpacklo_epi32((I)c, (I)d);
        const I t2 = _mm512_unpackhi_epi32((I)a, (I)b), t3 = _mm512_unpackhi_epi32((I)c, (I)d);
        a = (W)_mm512_unpacklo_epi64(t0, t1);
        b = (W)_mm512_unpackhi_epi64(t0, t1);
        c = (W)_mm512_unpacklo_epi64(t2, t3);
        d = (W)_mm512_unpackhi_epi64(t2, t3);
    }
    static W Previous(const uint8_t* cv, const uint8_t* in) {
        // Blocks 0..2 of the register shifted up by one, the chaining value below them.
        const I c = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cv)));
        return (W)_mm512_alignr_epi64((I)Load(in), c, 6);
    }
};

}  // namespace

[[gnu::flatten]] uint64_t EncryptBlocks(const uint32_t* key, const uint8_t* in, uint8_t* out, uint64_t n) {
    const uint64_t done = EcbLoop<Avx512, true>(key, in, out, n);
    return done + serpent_avx2::EncryptBlocks(key, in + 16 * done, out + 16 * done, n - done);
}

[[gnu::flatten]] uint64_t DecryptBlocks(const uint32_t* key, const uint8_t* in, uint8_t* out, uint64_t n) {
    const uint64_t done = EcbLoop<Avx512, false>(key, in, out, n);
    return done + serpent_avx2::DecryptBlocks(key, in + 16 * done, out + 16 * done, n - done);
}

[[gnu::flatten]] uint64_t DecryptCbc(const uint32_t* key, uint8_t* cv, const uint8_t* in, uint8_t* out, uint64_t n) {
    const uint64_t done = CbcLoop<Avx512>(key, cv, in, out, n);
    return done + serpent_avx2::DecryptCbc(key, cv, in + 16 * done, out + 16 * done, n - done);
}

}  // namespace serpent_avx512

LV_TARGET_REGION_END()

#endif
