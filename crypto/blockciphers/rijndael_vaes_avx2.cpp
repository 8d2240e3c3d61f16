// SPDX-License-Identifier: GPL-3.0-or-later
// Rijndael with VAES on 256-bit registers: two blocks per register, eight registers in flight;
// the blocks that do not fill a register go to AES-NI.
#include "crypto/blockciphers/rijndael_code.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

#include "crypto/target_region.h"

LV_TARGET_REGION_BEGIN("vaes,avx2,aes,sse4.1")

namespace rijndael_vaes_avx2 {
namespace {

struct Ymm {
    using V = __m256i;
    static constexpr uint64_t kBlocks = 2;
    static V Key(const Row& r) {
        return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(r)));
    }
    static V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V Enc(V a, V k) { return _mm256_aesenc_epi128(a, k); }
    static V EncLast(V a, V k) { return _mm256_aesenclast_epi128(a, k); }
    static V Dec(V a, V k) { return _mm256_aesdec_epi128(a, k); }
    static V DecLast(V a, V k) { return _mm256_aesdeclast_epi128(a, k); }
    // The block before each of the register's two: the chaining value, then the first block.
    static V Previous(const uint8_t* cv, const uint8_t* in) {
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in), reinterpret_cast<const __m128i*>(cv));
    }
};

#include "crypto/blockciphers/rijndael_aesni_rounds.h"

}  // namespace

[[gnu::flatten]] void EncryptBlocks(const Row* rk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n) {
    const uint64_t done = EcbLoop<Ymm, true>(rk, rounds, in, out, n);
    rijndael_aesni::EncryptBlocks(rk, rounds, in + 16 * done, out + 16 * done, n - done);
}

[[gnu::flatten]] void DecryptBlocks(const Row* drk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n) {
    const uint64_t done = EcbLoop<Ymm, false>(drk, rounds, in, out, n);
    rijndael_aesni::DecryptBlocks(drk, rounds, in + 16 * done, out + 16 * done, n - done);
}

[[gnu::flatten]] void DecryptCbc(const Row* drk, uint32_t rounds, uint8_t* cv, const uint8_t* in, uint8_t* out,
                                 uint64_t n) {
    const uint64_t done = CbcDecryptLoop<Ymm>(drk, rounds, cv, in, out, n);
    rijndael_aesni::DecryptCbc(drk, rounds, cv, in + 16 * done, out + 16 * done, n - done);
}

}  // namespace rijndael_vaes_avx2

LV_TARGET_REGION_END()

#endif
