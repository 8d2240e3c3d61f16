// SPDX-License-Identifier: GPL-3.0-or-later
// RC2 for x86-64: eight or sixteen blocks at once in SSE2 registers, and the one-block rounds
// with the processor's 16-bit rotations.
#include "crypto/blockciphers/rc2_rounds.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <emmintrin.h>

#include "crypto/target_region.h"

LV_TARGET_REGION_BEGIN("sse2")

namespace {

// A 16-bit rotate instruction turns the low half of the word in place and leaves the high half.
struct X86Rotate {
    template <int N>
    static inline uint32_t Rol(uint32_t x) {
        asm("rolw %1, %w0" : "+r"(x) : "I"(N) : "cc");
        return x;
    }
    template <int N>
    static inline uint32_t Ror(uint32_t x) {
        asm("rorw %1, %w0" : "+r"(x) : "I"(N) : "cc");
        return x;
    }
};

// ---- Eight blocks in the lanes of SSE2 registers: word i of the eight blocks in register i,
// one 16-bit lane per block, so that every step works on eight blocks at once and its 16-bit
// arithmetic is exactly the cipher's; a rotation takes two shifts and an OR. Only the mashing
// steps, which index the key with a word's value, go through the lanes one by one.

struct Lanes {
    __m128i r0, r1, r2, r3;
};

// Eight blocks from 64 bytes: three rounds of interleaving turn blocks into words.
inline Lanes LoadLanes(const uint8_t* in) {
    const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    const __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
    const __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 48));
    const __m128i a = _mm_unpacklo_epi16(x0, x1), b = _mm_unpackhi_epi16(x0, x1);
    const __m128i c = _mm_unpacklo_epi16(x2, x3), d = _mm_unpackhi_epi16(x2, x3);
    const __m128i w01 = _mm_unpacklo_epi16(a, b), w23 = _mm_unpackhi_epi16(a, b);  // blocks 0-3
    const __m128i v01 = _mm_unpacklo_epi16(c, d), v23 = _mm_unpackhi_epi16(c, d);  // blocks 4-7
    return {_mm_unpacklo_epi64(w01, v01), _mm_unpackhi_epi64(w01, v01), _mm_unpacklo_epi64(w23, v23),
            _mm_unpackhi_epi64(w23, v23)};
}

inline void StoreLanes(uint8_t* out, const Lanes& w) {
    const __m128i w01 = _mm_unpacklo_epi64(w.r0, w.r1), v01 = _mm_unpackhi_epi64(w.r0, w.r1);
    const __m128i w23 = _mm_unpacklo_epi64(w.r2, w.r3), v23 = _mm_unpackhi_epi64(w.r2, w.r3);
    const __m128i a = _mm_unpacklo_epi16(w01, w23), b = _mm_unpackhi_epi16(w01, w23);
    const __m128i c = _mm_unpacklo_epi16(v01, v23), d = _mm_unpackhi_epi16(v01, v23);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(a, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(a, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_unpacklo_epi16(c, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_unpackhi_epi16(c, d));
}

template <int N>
inline __m128i Rol16(__m128i x) {
    return _mm_or_si128(_mm_slli_epi16(x, N), _mm_srli_epi16(x, 16 - N));
}

// K[x & 63] for every lane of x.
inline short KeyWord(const uint16_t* K, int v) {
    return static_cast<short>(K[v & 63]);
}

inline __m128i KeyAt(const uint16_t* K, __m128i x) {
    return _mm_setr_epi16(KeyWord(K, _mm_extract_epi16(x, 0)), KeyWord(K, _mm_extract_epi16(x, 1)),
                          KeyWord(K, _mm_extract_epi16(x, 2)), KeyWord(K, _mm_extract_epi16(x, 3)),
                          KeyWord(K, _mm_extract_epi16(x, 4)), KeyWord(K, _mm_extract_epi16(x, 5)),
                          KeyWord(K, _mm_extract_epi16(x, 6)), KeyWord(K, _mm_extract_epi16(x, 7)));
}

// Key word i in all eight lanes.
inline __m128i LaneKey(const uint16_t (*KL)[8], int i) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(KL[i]));
}

// S groups of eight blocks, each step for every group before the next step.
template <int S>
inline void Mix(const uint16_t (*KL)[8], Lanes (&w)[S], int i) {
    const __m128i k0 = LaneKey(KL, 4 * i), k1 = LaneKey(KL, 4 * i + 1), k2 = LaneKey(KL, 4 * i + 2),
                  k3 = LaneKey(KL, 4 * i + 3);
    for (Lanes& g : w)
        g.r0 = Rol16<1>(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(g.r0, k0), _mm_andnot_si128(g.r3, g.r1)),
                                      _mm_and_si128(g.r3, g.r2)));
    for (Lanes& g : w)
        g.r1 = Rol16<2>(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(g.r1, k1), _mm_andnot_si128(g.r0, g.r2)),
                                      _mm_and_si128(g.r0, g.r3)));
    for (Lanes& g : w)
        g.r2 = Rol16<3>(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(g.r2, k2), _mm_andnot_si128(g.r1, g.r3)),
                                      _mm_and_si128(g.r1, g.r0)));
    for (Lanes& g : w)
        g.r3 = Rol16<5>(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(g.r3, k3), _mm_andnot_si128(g.r2, g.r0)),
                                      _mm_and_si128(g.r2, g.r1)));
}

template <int S>
inline void Mash(const uint16_t* K, Lanes (&w)[S]) {
    for (Lanes& g : w) {
        g.r0 = _mm_add_epi16(g.r0, KeyAt(K, g.r3));
        g.r1 = _mm_add_epi16(g.r1, KeyAt(K, g.r0));
        g.r2 = _mm_add_epi16(g.r2, KeyAt(K, g.r1));
        g.r3 = _mm_add_epi16(g.r3, KeyAt(K, g.r2));
    }
}

template <int S>
inline void Unmix(const uint16_t (*KL)[8], Lanes (&w)[S], int i) {
    const __m128i k0 = LaneKey(KL, 4 * i), k1 = LaneKey(KL, 4 * i + 1), k2 = LaneKey(KL, 4 * i + 2),
                  k3 = LaneKey(KL, 4 * i + 3);
    for (Lanes& g : w)
        g.r3 = _mm_sub_epi16(_mm_sub_epi16(_mm_sub_epi16(Rol16<11>(g.r3), k3), _mm_and_si128(g.r2, g.r1)),
                             _mm_andnot_si128(g.r2, g.r0));
    for (Lanes& g : w)
        g.r2 = _mm_sub_epi16(_mm_sub_epi16(_mm_sub_epi16(Rol16<13>(g.r2), k2), _mm_and_si128(g.r1, g.r0)),
                             _mm_andnot_si128(g.r1, g.r3));
    for (Lanes& g : w)
        g.r1 = _mm_sub_epi16(_mm_sub_epi16(_mm_sub_epi16(Rol16<14>(g.r1), k1), _mm_and_si128(g.r0, g.r3)),
                             _mm_andnot_si128(g.r0, g.r2));
    for (Lanes& g : w)
        g.r0 = _mm_sub_epi16(_mm_sub_epi16(_mm_sub_epi16(Rol16<15>(g.r0), k0), _mm_and_si128(g.r3, g.r2)),
                             _mm_andnot_si128(g.r3, g.r1));
}

template <int S>
inline void Unmash(const uint16_t* K, Lanes (&w)[S]) {
    for (Lanes& g : w) {
        g.r3 = _mm_sub_epi16(g.r3, KeyAt(K, g.r2));
        g.r2 = _mm_sub_epi16(g.r2, KeyAt(K, g.r1));
        g.r1 = _mm_sub_epi16(g.r1, KeyAt(K, g.r0));
        g.r0 = _mm_sub_epi16(g.r0, KeyAt(K, g.r3));
    }
}

template <int S>
inline void EncryptGroups(const uint16_t* K, const uint16_t (*KL)[8], Lanes (&w)[S]) {
    for (int r = 0; r < 5; ++r)
        Mix(KL, w, r);
    Mash(K, w);
    for (int r = 5; r < 11; ++r)
        Mix(KL, w, r);
    Mash(K, w);
    for (int r = 11; r < 16; ++r)
        Mix(KL, w, r);
}

template <int S>
inline void DecryptGroups(const uint16_t* K, const uint16_t (*KL)[8], Lanes (&w)[S]) {
    for (int r = 15; r >= 11; --r)
        Unmix(KL, w, r);
    Unmash(K, w);
    for (int r = 10; r >= 5; --r)
        Unmix(KL, w, r);
    Unmash(K, w);
    for (int r = 4; r >= 0; --r)
        Unmix(KL, w, r);
}

// Count blocks, sixteen at a time (two groups), then eight, then one at a time.
template <bool Decrypt>
[[gnu::aligned(64)]] void LaneBlocks(const uint16_t* K, const uint16_t (*KL)[8], const uint8_t* in, uint8_t* out,
                                     uint32_t count) {
    for (; count >= 16; count -= 16, in += 128, out += 128) {
        Lanes w[2] = {LoadLanes(in), LoadLanes(in + 64)};
        if constexpr (Decrypt)
            DecryptGroups(K, KL, w);
        else
            EncryptGroups(K, KL, w);
        StoreLanes(out, w[0]);
        StoreLanes(out + 64, w[1]);
    }
    if (count >= 8) {
        Lanes w[1] = {LoadLanes(in)};
        if constexpr (Decrypt)
            DecryptGroups(K, KL, w);
        else
            EncryptGroups(K, KL, w);
        StoreLanes(out, w[0]);
        count -= 8;
        in += 64;
        out += 64;
    }
    for (; count != 0; --count, in += 8, out += 8)
        Decrypt ? DecryptBlock<X86Rotate>(K, in, out) : EncryptBlock<X86Rotate>(K, in, out);
}

void EncryptOne(const uint16_t* K, const uint8_t* In, uint8_t* Out) {
    EncryptBlock<X86Rotate>(K, In, Out);
}

void DecryptOne(const uint16_t* K, const uint8_t* In, uint8_t* Out) {
    DecryptBlock<X86Rotate>(K, In, Out);
}

}  // namespace

const TRc2Code kRc2Sse2 = {EncryptOne, DecryptOne, LaneBlocks<false>, LaneBlocks<true>};

LV_TARGET_REGION_END()

#endif
