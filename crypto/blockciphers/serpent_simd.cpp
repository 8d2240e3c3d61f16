#include "crypto/blockciphers/serpent_simd.h"

#include "platform/CpuFeatures.h"

TSerpentPath ChooseSerpentPath() {
    const TCpuFeatures& f = CpuFeatures();
    if (f.Avx512F && f.Avx2)
        return TSerpentPath::Avx512;
    if (f.Avx2)
        return TSerpentPath::Avx2;
    if (f.Sse2)
        return TSerpentPath::Sse2;
    return TSerpentPath::Portable;
}

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

// The generic code below (the bitslice templates included) passes vector values between inline
// functions; every one of them is flattened into an entry point compiled for the instructions it
// uses, so no call with a wide vector argument remains for the ABI note to be about (the build
// optimises this file in every build type, since without optimisation the flattening is not
// done and the note would be right).
#pragma GCC diagnostic ignored "-Wpsabi"
// GCC 12 reports the deliberately undefined pass-through operand inside its own unmasked
// AVX-512 intrinsics as possibly uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "crypto/blockciphers/serpent_bitslice.h"

namespace serpent_simd {
namespace {

// Lanes of 32-bit words: the bitslice templates use their operators (&, |, ^, ~, shifts, and a
// scalar key word applied to every lane).
typedef uint32_t V4 __attribute__((vector_size(16)));
typedef uint32_t V8 __attribute__((vector_size(32)));
typedef uint32_t V16 __attribute__((vector_size(64)));

// ---- per register width: loads, stores, and the 4 x 4 word transposition ----
//
// Four registers of whole blocks (one block per 128-bit lane each) become four registers of
// words: after Transpose, register w holds word w of every block. The transposition works within
// each 128-bit lane, so it is its own inverse and brings the blocks back to where they came from.

struct Sse2 {
    using W = V4;
    using I = __m128i;
    static constexpr uint64_t kBlocks = 4;
    [[gnu::target("sse2")]] static W Load(const uint8_t* p) {
        return (W)_mm_loadu_si128(reinterpret_cast<const I*>(p));
    }
    [[gnu::target("sse2")]] static void Store(uint8_t* p, W v) { _mm_storeu_si128(reinterpret_cast<I*>(p), (I)v); }
    [[gnu::target("sse2")]] static void Transpose(W& a, W& b, W& c, W& d) {
        const I t0 = _mm_unpacklo_epi32((I)a, (I)b), t1 = _mm_unpacklo_epi32((I)c, (I)d);
        const I t2 = _mm_unpackhi_epi32((I)a, (I)b), t3 = _mm_unpackhi_epi32((I)c, (I)d);
        a = (W)_mm_unpacklo_epi64(t0, t1);
        b = (W)_mm_unpackhi_epi64(t0, t1);
        c = (W)_mm_unpacklo_epi64(t2, t3);
        d = (W)_mm_unpackhi_epi64(t2, t3);
    }
    // The CBC chaining values of the register of blocks at `in`: the block before each of them.
    [[gnu::target("sse2")]] static W Previous(const uint8_t* cv, const uint8_t*) { return Load(cv); }
};

struct Avx2 {
    using W = V8;
    using I = __m256i;
    static constexpr uint64_t kBlocks = 8;
    [[gnu::target("avx2")]] static W Load(const uint8_t* p) {
        return (W)_mm256_loadu_si256(reinterpret_cast<const I*>(p));
    }
    [[gnu::target("avx2")]] static void Store(uint8_t* p, W v) { _mm256_storeu_si256(reinterpret_cast<I*>(p), (I)v); }
    [[gnu::target("avx2")]] static void Transpose(W& a, W& b, W& c, W& d) {
        const I t0 = _mm256_unpacklo_epi32((I)a, (I)b), t1 = _mm256_unpacklo_epi32((I)c, (I)d);
        const I t2 = _mm256_unpackhi_epi32((I)a, (I)b), t3 = _mm256_unpackhi_epi32((I)c, (I)d);
        a = (W)_mm256_unpacklo_epi64(t0, t1);
        b = (W)_mm256_unpackhi_epi64(t0, t1);
        c = (W)_mm256_unpacklo_epi64(t2, t3);
        d = (W)_mm256_unpackhi_epi64(t2, t3);
    }
    [[gnu::target("avx2")]] static W Previous(const uint8_t* cv, const uint8_t* in) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cv));
        return (W)_mm256_inserti128_si256(_mm256_castsi128_si256(c),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), 1);
    }
};

struct Avx512 {
    using W = V16;
    using I = __m512i;
    static constexpr uint64_t kBlocks = 16;
    [[gnu::target("avx512f")]] static W Load(const uint8_t* p) { return (W)_mm512_loadu_si512(p); }
    [[gnu::target("avx512f")]] static void Store(uint8_t* p, W v) { _mm512_storeu_si512(p, (I)v); }
    [[gnu::target("avx512f")]] static void Transpose(W& a, W& b, W& c, W& d) {
        const I t0 = _mm512_unpacklo_epi32((I)a, (I)b), t1 = _mm512_unpacklo_epi32((I)c, (I)d);
        const I t2 = _mm512_unpackhi_epi32((I)a, (I)b), t3 = _mm512_unpackhi_epi32((I)c, (I)d);
        a = (W)_mm512_unpacklo_epi64(t0, t1);
        b = (W)_mm512_unpackhi_epi64(t0, t1);
        c = (W)_mm512_unpacklo_epi64(t2, t3);
        d = (W)_mm512_unpackhi_epi64(t2, t3);
    }
    [[gnu::target("avx512f")]] static W Previous(const uint8_t* cv, const uint8_t* in) {
        // Blocks 0..2 of the register shifted up by one, the chaining value below them.
        const I c = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cv)));
        return (W)_mm512_alignr_epi64((I)Load(in), c, 6);
    }
};

// Two registers of each width side by side, processed as one: the bitslice sequences have little
// parallelism within a block's four words, so a second independent set keeps more of the vector
// units busy (with AVX2 this doubles the throughput).
template <typename V>
struct Pair {
    V lo, hi;
};
template <typename V>
inline Pair<V> operator&(const Pair<V>& a, const Pair<V>& b) {
    return {a.lo & b.lo, a.hi & b.hi};
}
template <typename V>
inline Pair<V> operator|(const Pair<V>& a, const Pair<V>& b) {
    return {a.lo | b.lo, a.hi | b.hi};
}
template <typename V>
inline Pair<V> operator^(const Pair<V>& a, const Pair<V>& b) {
    return {a.lo ^ b.lo, a.hi ^ b.hi};
}
template <typename V>
inline Pair<V> operator^(const Pair<V>& a, uint32_t k) {
    return {a.lo ^ k, a.hi ^ k};
}
template <typename V>
inline Pair<V> operator~(const Pair<V>& a) {
    return {~a.lo, ~a.hi};
}
template <typename V>
inline Pair<V> operator<<(const Pair<V>& a, int n) {
    return {a.lo << n, a.hi << n};
}
template <typename V>
inline Pair<V> operator>>(const Pair<V>& a, int n) {
    return {a.lo >> n, a.hi >> n};
}
template <typename V, typename K>
inline Pair<V>& operator^=(Pair<V>& a, const K& k) {
    return a = a ^ k;
}

template <typename L>
struct Twice {
    using W = Pair<typename L::W>;
    static constexpr uint64_t kBlocks = 2 * L::kBlocks;
    static constexpr uint64_t kHalf = 4 * L::kBlocks;  // bytes in one register of L
    static W Load(const uint8_t* p) { return {L::Load(p), L::Load(p + kHalf)}; }
    static void Store(uint8_t* p, const W& v) {
        L::Store(p, v.lo);
        L::Store(p + kHalf, v.hi);
    }
    static void Transpose(W& a, W& b, W& c, W& d) {
        L::Transpose(a.lo, b.lo, c.lo, d.lo);
        L::Transpose(a.hi, b.hi, c.hi, d.hi);
    }
    static W Previous(const uint8_t* cv, const uint8_t* in) { return {L::Previous(cv, in), L::Load(in + kHalf - 16)}; }
};

// ---- one pass over L::kBlocks blocks ----
// (The entry points below run every width as Twice<...>.)

template <typename L, bool Encrypt>
inline void EcbPass(const uint32_t* key, const uint8_t* in, uint8_t* out) {
    constexpr uint64_t kStep = 4 * L::kBlocks;  // bytes per register: a quarter of the pass
    typename L::W x0 = L::Load(in), x1 = L::Load(in + kStep), x2 = L::Load(in + 2 * kStep),
                  x3 = L::Load(in + 3 * kStep);
    L::Transpose(x0, x1, x2, x3);
    if constexpr (Encrypt)
        serpent_detail::EncryptRounds(key, x0, x1, x2, x3);
    else
        serpent_detail::DecryptRounds(key, x0, x1, x2, x3);
    L::Transpose(x0, x1, x2, x3);
    L::Store(out, x0);
    L::Store(out + kStep, x1);
    L::Store(out + 2 * kStep, x2);
    L::Store(out + 3 * kStep, x3);
}

// CBC decryption of one pass: the chaining values are read before any output is written, so the
// pass works in place; cv becomes the pass's last ciphertext block.
template <typename L>
inline void CbcPass(const uint32_t* key, uint8_t* cv, const uint8_t* in, uint8_t* out) {
    constexpr uint64_t kStep = 4 * L::kBlocks;
    typename L::W x0 = L::Load(in), x1 = L::Load(in + kStep), x2 = L::Load(in + 2 * kStep),
                  x3 = L::Load(in + 3 * kStep);
    L::Transpose(x0, x1, x2, x3);
    serpent_detail::DecryptRounds(key, x0, x1, x2, x3);
    L::Transpose(x0, x1, x2, x3);
    const typename L::W p0 = L::Previous(cv, in), p1 = L::Load(in + kStep - 16), p2 = L::Load(in + 2 * kStep - 16),
                        p3 = L::Load(in + 3 * kStep - 16);
    std::memcpy(cv, in + 4 * kStep - 16, 16);
    L::Store(out, x0 ^ p0);
    L::Store(out + kStep, x1 ^ p1);
    L::Store(out + 2 * kStep, x2 ^ p2);
    L::Store(out + 3 * kStep, x3 ^ p3);
}

template <typename L, bool Encrypt>
inline uint64_t EcbLoop(const uint32_t* key, const uint8_t* in, uint8_t* out, uint64_t n) {
    uint64_t done = 0;
    for (; n - done >= L::kBlocks; done += L::kBlocks)
        EcbPass<L, Encrypt>(key, in + 16 * done, out + 16 * done);
    return done;
}

template <typename L>
inline uint64_t CbcLoop(const uint32_t* key, uint8_t* cv, const uint8_t* in, uint8_t* out, uint64_t n) {
    uint64_t done = 0;
    for (; n - done >= L::kBlocks; done += L::kBlocks)
        CbcPass<L>(key, cv, in + 16 * done, out + 16 * done);
    return done;
}

// ---- entry points per width, each compiled for its instructions ----

template <bool Encrypt>
[[gnu::flatten, gnu::target("sse2")]] uint64_t EcbSse2(const uint32_t* k, const uint8_t* in, uint8_t* out, uint64_t n) {
    return EcbLoop<Twice<Sse2>, Encrypt>(k, in, out, n);
}
template <bool Encrypt>
[[gnu::flatten, gnu::target("avx2")]] uint64_t EcbAvx2(const uint32_t* k, const uint8_t* in, uint8_t* out, uint64_t n) {
    return EcbLoop<Twice<Avx2>, Encrypt>(k, in, out, n);
}
template <bool Encrypt>
[[gnu::flatten, gnu::target("avx512f")]] uint64_t EcbAvx512(const uint32_t* k, const uint8_t* in, uint8_t* out,
                                                            uint64_t n) {
    return EcbLoop<Twice<Avx512>, Encrypt>(k, in, out, n);
}

[[gnu::flatten, gnu::target("sse2")]] uint64_t CbcSse2(const uint32_t* k, uint8_t* cv, const uint8_t* in, uint8_t* out,
                                                       uint64_t n) {
    return CbcLoop<Twice<Sse2>>(k, cv, in, out, n);
}
[[gnu::flatten, gnu::target("avx2")]] uint64_t CbcAvx2(const uint32_t* k, uint8_t* cv, const uint8_t* in, uint8_t* out,
                                                       uint64_t n) {
    return CbcLoop<Twice<Avx2>>(k, cv, in, out, n);
}
[[gnu::flatten, gnu::target("avx512f")]] uint64_t CbcAvx512(const uint32_t* k, uint8_t* cv, const uint8_t* in,
                                                            uint8_t* out, uint64_t n) {
    return CbcLoop<Twice<Avx512>>(k, cv, in, out, n);
}

// The widest passes first, then each narrower width once on what is left.
template <bool Encrypt>
uint64_t Ecb(TSerpentPath path, const uint32_t* key, const uint8_t* in, uint8_t* out, uint64_t n) {
    uint64_t done = 0;
    if (path == TSerpentPath::Avx512)
        done += EcbAvx512<Encrypt>(key, in, out, n);
    if (path == TSerpentPath::Avx512 || path == TSerpentPath::Avx2)
        done += EcbAvx2<Encrypt>(key, in + 16 * done, out + 16 * done, n - done);
    if (path != TSerpentPath::Portable)
        done += EcbSse2<Encrypt>(key, in + 16 * done, out + 16 * done, n - done);
    return done;
}

}  // namespace

uint64_t EncryptBlocks(TSerpentPath path, const uint32_t* key, const uint8_t* in, uint8_t* out, uint64_t n) {
    return Ecb<true>(path, key, in, out, n);
}

uint64_t DecryptBlocks(TSerpentPath path, const uint32_t* key, const uint8_t* in, uint8_t* out, uint64_t n) {
    return Ecb<false>(path, key, in, out, n);
}

uint64_t DecryptCbc(TSerpentPath path, const uint32_t* key, uint8_t* cv, const uint8_t* in, uint8_t* out, uint64_t n) {
    uint64_t done = 0;
    if (path == TSerpentPath::Avx512)
        done += CbcAvx512(key, cv, in, out, n);
    if (path == TSerpentPath::Avx512 || path == TSerpentPath::Avx2)
        done += CbcAvx2(key, cv, in + 16 * done, out + 16 * done, n - done);
    if (path != TSerpentPath::Portable)
        done += CbcSse2(key, cv, in + 16 * done, out + 16 * done, n - done);
    return done;
}

}  // namespace serpent_simd

#endif
