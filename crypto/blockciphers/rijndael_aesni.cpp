// SPDX-License-Identifier: GPL-3.0-or-later
// Rijndael on AES-NI, one block per register: the single-block calls, the key expansion, CBC
// encryption (one chain) and the last blocks of the wider entries.
#include "crypto/blockciphers/rijndael_code.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

#include "crypto/target_region.h"

LV_TARGET_REGION_BEGIN("aes,sse4.1")

namespace rijndael_aesni {
namespace {

struct Xmm {
    using V = __m128i;
    static constexpr uint64_t kBlocks = 1;
    static V Key(const Row& r) { return _mm_load_si128(reinterpret_cast<const V*>(r)); }
    static V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void Store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
    static V Enc(V a, V k) { return _mm_aesenc_si128(a, k); }
    static V EncLast(V a, V k) { return _mm_aesenclast_si128(a, k); }
    static V Dec(V a, V k) { return _mm_aesdec_si128(a, k); }
    static V DecLast(V a, V k) { return _mm_aesdeclast_si128(a, k); }
    static V Previous(const uint8_t* cv, const uint8_t*) { return Load(cv); }
};

#include "crypto/blockciphers/rijndael_aesni_rounds.h"

// The S-box on each byte of w: AESKEYGENASSIST's word 0 is SubWord of its word 1.
uint32_t SubWord(uint32_t w) {
    const __m128i v = _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(w)), 0);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_aeskeygenassist_si128(v, 0)));
}

void InvMixRow(Row& row) {
    auto* p = reinterpret_cast<__m128i*>(row);
    _mm_store_si128(p, _mm_aesimc_si128(_mm_load_si128(p)));
}

}  // namespace

uint32_t ExpandKey(const uint8_t* key, uint32_t len, Row* rk, Row* drk) {
    return rijndael_detail::ExpandKey(key, len, rk, drk, SubWord, InvMixRow);
}

[[gnu::flatten]] void EncryptBlock(const Row* rk, uint32_t rounds, const uint8_t* in, uint8_t* out) {
    EcbGroup<Xmm, true, 1>(rk, rounds, in, out);
}

[[gnu::flatten]] void DecryptBlock(const Row* drk, uint32_t rounds, const uint8_t* in, uint8_t* out) {
    EcbGroup<Xmm, false, 1>(drk, rounds, in, out);
}

[[gnu::flatten]] void EncryptBlocks(const Row* rk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n) {
    EcbLoop<Xmm, true>(rk, rounds, in, out, n);
}

[[gnu::flatten]] void DecryptBlocks(const Row* drk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n) {
    EcbLoop<Xmm, false>(drk, rounds, in, out, n);
}

// CBC encryption is one chain: each block waits for the one before. The chain is kept to the
// rounds alone: the last round's key is XORed with the next plaintext block and round key 0
// beforehand, so AESENCLAST yields the next block's round-1 input directly, and the ciphertext
// itself is recovered off the chain by XORing that back out.
[[gnu::flatten]] void EncryptCbc(const Row* rk, uint32_t rounds, uint8_t* cv, const uint8_t* in, uint8_t* out,
                                 uint64_t n) {
    if (n == 0)
        return;
    const __m128i k0 = Xmm::Key(rk[0]);
    const __m128i kLast = Xmm::Key(rk[rounds]);
    __m128i x = Xmm::Xor(Xmm::Xor(Xmm::Load(cv), Xmm::Load(in)), k0);
    for (uint64_t i = 0; i < n; ++i) {
        for (uint32_t r = 1; r < rounds; ++r)
            x = _mm_aesenc_si128(x, Xmm::Key(rk[r]));
        // The next block's plaintext XOR round key 0, or nothing after the last block.
        const __m128i next = i + 1 < n ? Xmm::Xor(Xmm::Load(in + 16 * (i + 1)), k0) : _mm_setzero_si128();
        x = _mm_aesenclast_si128(x, Xmm::Xor(kLast, next));
        Xmm::Store(out + 16 * i, Xmm::Xor(x, next));
    }
    Xmm::Store(cv, x);  // after the last block nothing was folded in: x is its ciphertext
}

[[gnu::flatten]] void DecryptCbc(const Row* drk, uint32_t rounds, uint8_t* cv, const uint8_t* in, uint8_t* out,
                                 uint64_t n) {
    CbcDecryptLoop<Xmm>(drk, rounds, cv, in, out, n);
}

}  // namespace rijndael_aesni

LV_TARGET_REGION_END()

#endif
