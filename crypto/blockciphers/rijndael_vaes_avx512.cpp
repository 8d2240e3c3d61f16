// SPDX-License-Identifier: GPL-3.0-or-later
// Rijndael with VAES on 512-bit registers: four blocks per register, eight registers in flight;
// the blocks that do not fill a register go to AES-NI.
#include "crypto/blockciphers/rijndael_code.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

#include "crypto/target_region.h"

// GCC 12 reports the deliberately undefined pass-through operand inside its own unmasked
// AVX-512 intrinsics as (possibly) uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

LV_TARGET_REGION_BEGIN("vaes,avx512f,avx2,aes,sse4.1")

namespace rijndael_vaes_avx512 {
namespace {

struct Zmm {
    using V = __m512i;
    static constexpr uint64_t kBlocks = 4;
    static V Key(const Row& r) { return _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(r))); }
    static V Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static void Store(uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
    static V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
    static V Enc(V a, V k) { return _mm512_aesenc_epi128(a, k); }
    static V EncLast(V a, V k) { return _mm512_aesenclast_epi128(a, k); }
    static V Dec(V a, V k) { return _mm512_aesdec_epi128(a, k); }
    static V DecLast(V a, V k) { return _mm512_aesdeclast_epi128(a, k); }
    static V Previous(const uint8_t* cv, const uint8_t* in) {
        // Blocks 0..2 of the register shifted up by one, the chaining value below them.
        const V c = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cv)));
        return _mm512_alignr_epi64(Load(in), c, 6);
    }
};

#include "crypto/blockciphers/rijndael_aesni_rounds.h"

}  // namespace

[[gnu::flatten]] void EncryptBlocks(const Row* rk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n) {
    const uint64_t done = EcbLoop<Zmm, true>(rk, rounds, in, out, n);
    rijndael_aesni::EncryptBlocks(rk, rounds, in + 16 * done, out + 16 * done, n - done);
}

[[gnu::flatten]] void DecryptBlocks(const Row* drk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n) {
    const uint64_t done = EcbLoop<Zmm, false>(drk, rounds, in, out, n);
    rijndael_aesni::DecryptBlocks(drk, rounds, in + 16 * done, out + 16 * done, n - done);
}

[[gnu::flatten]] void DecryptCbc(const Row* drk, uint32_t rounds, uint8_t* cv, const uint8_t* in, uint8_t* out,
                                 uint64_t n) {
    const uint64_t done = CbcDecryptLoop<Zmm>(drk, rounds, cv, in, out, n);
    rijndael_aesni::DecryptCbc(drk, rounds, cv, in + 16 * done, out + 16 * done, n - done);
}

}  // namespace rijndael_vaes_avx512

LV_TARGET_REGION_END()

#endif
