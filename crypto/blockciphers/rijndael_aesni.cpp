#include "crypto/blockciphers/rijndael_aesni.h"

#include "platform/CpuFeatures.h"

TAesPath ChooseAesPath() {
    const TCpuFeatures& f = CpuFeatures();
    if (!f.AesNi || !f.Sse41)
        return TAesPath::Table;
    if (f.Vaes && f.Avx512F && f.Avx2)
        return TAesPath::Vaes512;
    if (f.Vaes && f.Avx2)
        return TAesPath::Vaes256;
    return TAesPath::AesNi;
}

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

// The generic code below passes vector values between inline functions; every one of them is
// flattened into an entry point compiled for the instructions it uses, so no call with a wide
// vector argument remains for the ABI note to be about (the build optimises this file in every
// build type, since without optimisation the flattening is not done and the note would be right).
#pragma GCC diagnostic ignored "-Wpsabi"
// GCC 12 reports the deliberately undefined pass-through operand inside its own unmasked
// AVX-512 intrinsics (broadcast, align) as possibly uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace aes_hw {
namespace {

// ---- one register of blocks: 1 (AES-NI, xmm), 2 (VAES, ymm) or 4 (VAES, zmm) ----
//
// The operations are plain inline functions compiled for their own instruction set; the entry
// points at the end are flattened, which inlines them into code compiled for the same set.

struct Xmm {
    using V = __m128i;
    static constexpr uint64_t kBlocks = 1;
    [[gnu::target("aes,sse4.1")]] static V Key(const Row& r) { return _mm_load_si128(reinterpret_cast<const V*>(r)); }
    [[gnu::target("aes,sse4.1")]] static V Load(const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const V*>(p));
    }
    [[gnu::target("aes,sse4.1")]] static void Store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    [[gnu::target("aes,sse4.1")]] static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
    [[gnu::target("aes,sse4.1")]] static V Enc(V a, V k) { return _mm_aesenc_si128(a, k); }
    [[gnu::target("aes,sse4.1")]] static V EncLast(V a, V k) { return _mm_aesenclast_si128(a, k); }
    [[gnu::target("aes,sse4.1")]] static V Dec(V a, V k) { return _mm_aesdec_si128(a, k); }
    [[gnu::target("aes,sse4.1")]] static V DecLast(V a, V k) { return _mm_aesdeclast_si128(a, k); }
    // The CBC chaining values of the register at `in`: the block before each of its blocks.
    [[gnu::target("aes,sse4.1")]] static V Previous(const uint8_t* cv, const uint8_t*) { return Load(cv); }
};

struct Ymm {
    using V = __m256i;
    static constexpr uint64_t kBlocks = 2;
    [[gnu::target("vaes,avx2")]] static V Key(const Row& r) {
        return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(r)));
    }
    [[gnu::target("vaes,avx2")]] static V Load(const uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
    }
    [[gnu::target("vaes,avx2")]] static void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    [[gnu::target("vaes,avx2")]] static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    [[gnu::target("vaes,avx2")]] static V Enc(V a, V k) { return _mm256_aesenc_epi128(a, k); }
    [[gnu::target("vaes,avx2")]] static V EncLast(V a, V k) { return _mm256_aesenclast_epi128(a, k); }
    [[gnu::target("vaes,avx2")]] static V Dec(V a, V k) { return _mm256_aesdec_epi128(a, k); }
    [[gnu::target("vaes,avx2")]] static V DecLast(V a, V k) { return _mm256_aesdeclast_epi128(a, k); }
    [[gnu::target("vaes,avx2")]] static V Previous(const uint8_t* cv, const uint8_t* in) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cv));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(c), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)),
                                       1);
    }
};

struct Zmm {
    using V = __m512i;
    static constexpr uint64_t kBlocks = 4;
    [[gnu::target("vaes,avx512f")]] static V Key(const Row& r) {
        return _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(r)));
    }
    [[gnu::target("vaes,avx512f")]] static V Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    [[gnu::target("vaes,avx512f")]] static void Store(uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
    [[gnu::target("vaes,avx512f")]] static V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
    [[gnu::target("vaes,avx512f")]] static V Enc(V a, V k) { return _mm512_aesenc_epi128(a, k); }
    [[gnu::target("vaes,avx512f")]] static V EncLast(V a, V k) { return _mm512_aesenclast_epi128(a, k); }
    [[gnu::target("vaes,avx512f")]] static V Dec(V a, V k) { return _mm512_aesdec_epi128(a, k); }
    [[gnu::target("vaes,avx512f")]] static V DecLast(V a, V k) { return _mm512_aesdeclast_epi128(a, k); }
    [[gnu::target("vaes,avx512f")]] static V Previous(const uint8_t* cv, const uint8_t* in) {
        // Blocks 0..2 of the register shifted up by one, the chaining value below them.
        const V c = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cv)));
        return _mm512_alignr_epi64(Load(in), c, 6);
    }
};

// Registers in flight for the independent-block loops: enough to cover the instructions'
// latency with throughput to spare on current cores.
constexpr int kGroup = 8;

// ---- rounds over K registers at once; keys are read from the rows, never copied ----

template <typename L, int K>
inline void EncryptGroup(const Row* rk, uint32_t rounds, typename L::V (&x)[K]) {
    typename L::V k = L::Key(rk[0]);
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j)
        x[j] = L::Xor(x[j], k);
    for (uint32_t r = 1; r < rounds; ++r) {
        k = L::Key(rk[r]);
#pragma GCC unroll 8
        for (int j = 0; j < K; ++j)
            x[j] = L::Enc(x[j], k);
    }
    k = L::Key(rk[rounds]);
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j)
        x[j] = L::EncLast(x[j], k);
}

template <typename L, int K>
inline void DecryptGroup(const Row* drk, uint32_t rounds, typename L::V (&x)[K]) {
    typename L::V k = L::Key(drk[rounds]);
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j)
        x[j] = L::Xor(x[j], k);
    for (uint32_t r = rounds - 1; r > 0; --r) {
        k = L::Key(drk[r]);
#pragma GCC unroll 8
        for (int j = 0; j < K; ++j)
            x[j] = L::Dec(x[j], k);
    }
    k = L::Key(drk[0]);
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j)
        x[j] = L::DecLast(x[j], k);
}

// ECB over K registers of blocks; all are loaded before any is stored, so it works in place.
template <typename L, bool Encrypt, int K>
inline void EcbGroup(const Row* keys, uint32_t rounds, const uint8_t* in, uint8_t* out) {
    typename L::V x[K];
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j)
        x[j] = L::Load(in + 16 * L::kBlocks * j);
    if constexpr (Encrypt)
        EncryptGroup<L, K>(keys, rounds, x);
    else
        DecryptGroup<L, K>(keys, rounds, x);
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j)
        L::Store(out + 16 * L::kBlocks * j, x[j]);
}

// ECB over as many whole registers as `n` blocks fill, kGroup at a time; returns the blocks done.
template <typename L, bool Encrypt>
inline uint64_t EcbLoop(const Row* keys, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n) {
    uint64_t done = 0;
    for (; n - done >= kGroup * L::kBlocks; done += kGroup * L::kBlocks)
        EcbGroup<L, Encrypt, kGroup>(keys, rounds, in + 16 * done, out + 16 * done);
    for (; n - done >= L::kBlocks; done += L::kBlocks)
        EcbGroup<L, Encrypt, 1>(keys, rounds, in + 16 * done, out + 16 * done);
    return done;
}

// CBC decryption of K registers: every ciphertext block and the chaining values are read before
// any output is written, so the call works in place; cv becomes the last ciphertext block.
template <typename L, int K>
inline void CbcDecryptGroup(const Row* drk, uint32_t rounds, uint8_t* cv, const uint8_t* in, uint8_t* out) {
    constexpr uint64_t kStep = 16 * L::kBlocks;
    typename L::V x[K], prev[K];
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j)
        x[j] = L::Load(in + kStep * j);
    prev[0] = L::Previous(cv, in);
#pragma GCC unroll 8
    for (int j = 1; j < K; ++j)
        prev[j] = L::Load(in + kStep * j - 16);
    std::memcpy(cv, in + kStep * K - 16, 16);
    DecryptGroup<L, K>(drk, rounds, x);
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j)
        L::Store(out + kStep * j, L::Xor(x[j], prev[j]));
}

template <typename L>
inline uint64_t CbcDecryptLoop(const Row* drk, uint32_t rounds, uint8_t* cv, const uint8_t* in, uint8_t* out,
                               uint64_t n) {
    uint64_t done = 0;
    for (; n - done >= kGroup * L::kBlocks; done += kGroup * L::kBlocks)
        CbcDecryptGroup<L, kGroup>(drk, rounds, cv, in + 16 * done, out + 16 * done);
    for (; n - done >= L::kBlocks; done += L::kBlocks)
        CbcDecryptGroup<L, 1>(drk, rounds, cv, in + 16 * done, out + 16 * done);
    return done;
}

// ---- the entry points for each register width ----

template <bool Encrypt>
[[gnu::flatten, gnu::target("aes,sse4.1")]] uint64_t EcbXmm(const Row* k, uint32_t r, const uint8_t* in, uint8_t* out,
                                                            uint64_t n) {
    return EcbLoop<Xmm, Encrypt>(k, r, in, out, n);
}
template <bool Encrypt>
[[gnu::flatten, gnu::target("vaes,avx2")]] uint64_t EcbYmm(const Row* k, uint32_t r, const uint8_t* in, uint8_t* out,
                                                           uint64_t n) {
    return EcbLoop<Ymm, Encrypt>(k, r, in, out, n);
}
template <bool Encrypt>
[[gnu::flatten, gnu::target("vaes,avx512f")]] uint64_t EcbZmm(const Row* k, uint32_t r, const uint8_t* in, uint8_t* out,
                                                              uint64_t n) {
    return EcbLoop<Zmm, Encrypt>(k, r, in, out, n);
}

[[gnu::flatten, gnu::target("aes,sse4.1")]] uint64_t CbcDecryptXmm(const Row* k, uint32_t r, uint8_t* cv,
                                                                   const uint8_t* in, uint8_t* out, uint64_t n) {
    return CbcDecryptLoop<Xmm>(k, r, cv, in, out, n);
}
[[gnu::flatten, gnu::target("vaes,avx2")]] uint64_t CbcDecryptYmm(const Row* k, uint32_t r, uint8_t* cv,
                                                                  const uint8_t* in, uint8_t* out, uint64_t n) {
    return CbcDecryptLoop<Ymm>(k, r, cv, in, out, n);
}
[[gnu::flatten, gnu::target("vaes,avx512f")]] uint64_t CbcDecryptZmm(const Row* k, uint32_t r, uint8_t* cv,
                                                                     const uint8_t* in, uint8_t* out, uint64_t n) {
    return CbcDecryptLoop<Zmm>(k, r, cv, in, out, n);
}

// Runs the widest loop the path allows, then the narrower ones on what is left (each narrower
// loop takes at most a few registers' worth), so every count ends on the xmm loop.
template <bool Encrypt>
void Ecb(TAesPath path, const Row* keys, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n) {
    uint64_t done = 0;
    if (path == TAesPath::Vaes512)
        done += EcbZmm<Encrypt>(keys, rounds, in, out, n);
    if (path == TAesPath::Vaes512 || path == TAesPath::Vaes256)
        done += EcbYmm<Encrypt>(keys, rounds, in + 16 * done, out + 16 * done, n - done);
    EcbXmm<Encrypt>(keys, rounds, in + 16 * done, out + 16 * done, n - done);
}

// The S-box on each byte of w: AESKEYGENASSIST's word 0 is SubWord of its word 1.
[[gnu::target("aes,sse4.1")]] uint32_t SubWord(uint32_t w) {
    const __m128i v = _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(w)), 0);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_aeskeygenassist_si128(v, 0)));
}

[[gnu::target("aes,sse4.1")]] void InvMixRow(Row& row) {
    auto* p = reinterpret_cast<__m128i*>(row);
    _mm_store_si128(p, _mm_aesimc_si128(_mm_load_si128(p)));
}

}  // namespace

[[gnu::target("aes,sse4.1")]] uint32_t ExpandKey(const uint8_t* key, uint32_t len, Row* rk, Row* drk) {
    return rijndael_detail::ExpandKey(key, len, rk, drk, SubWord, InvMixRow);
}

[[gnu::flatten, gnu::target("aes,sse4.1")]] void EncryptBlock(const Row* rk, uint32_t rounds, const uint8_t* in,
                                                              uint8_t* out) {
    EcbGroup<Xmm, true, 1>(rk, rounds, in, out);
}

[[gnu::flatten, gnu::target("aes,sse4.1")]] void DecryptBlock(const Row* drk, uint32_t rounds, const uint8_t* in,
                                                              uint8_t* out) {
    EcbGroup<Xmm, false, 1>(drk, rounds, in, out);
}

void EncryptBlocks(TAesPath path, const Row* rk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n) {
    Ecb<true>(path, rk, rounds, in, out, n);
}

void DecryptBlocks(TAesPath path, const Row* drk, uint32_t rounds, const uint8_t* in, uint8_t* out, uint64_t n) {
    Ecb<false>(path, drk, rounds, in, out, n);
}

// CBC encryption is one chain: each block waits for the one before. The chain is kept to the
// rounds alone: the last round's key is XORed with the next plaintext block and round key 0
// beforehand, so AESENCLAST yields the next block's round-1 input directly, and the ciphertext
// itself is recovered off the chain by XORing that back out.
[[gnu::flatten, gnu::target("aes,sse4.1")]] void EncryptCbc(const Row* rk, uint32_t rounds, uint8_t* cv,
                                                            const uint8_t* in, uint8_t* out, uint64_t n) {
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

void DecryptCbc(TAesPath path, const Row* drk, uint32_t rounds, uint8_t* cv, const uint8_t* in, uint8_t* out,
                uint64_t n) {
    uint64_t done = 0;
    if (path == TAesPath::Vaes512)
        done += CbcDecryptZmm(drk, rounds, cv, in, out, n);
    if (path == TAesPath::Vaes512 || path == TAesPath::Vaes256)
        done += CbcDecryptYmm(drk, rounds, cv, in + 16 * done, out + 16 * done, n - done);
    CbcDecryptXmm(drk, rounds, cv, in + 16 * done, out + 16 * done, n - done);
}

}  // namespace aes_hw

#endif
