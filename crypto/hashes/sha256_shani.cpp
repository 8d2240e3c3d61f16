// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 compression on the x86 SHA extensions. One sha256rnds2 performs two steps on the
// working variables held as the pairs (a, b, e, f) and (c, d, g, h); the message schedule runs
// four words at a time with sha256msg1, an addition and sha256msg2.
#include "crypto/hashes/sha256.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <utility>

#include "crypto/target_region.h"

#define LV_SHA_TARGET __attribute__((always_inline)) inline

LV_TARGET_REGION_BEGIN("sha,sse4.1")

namespace {

// The registers of one block: the working variables, as abef (a in the highest lane) and cdgh,
// and the last four groups of message words, group g in M[g % 4] with its first word in the
// lowest lane.
struct Sha256Registers {
    __m128i abef;
    __m128i cdgh;
    __m128i M[4];
};

// Four steps, group G of sixteen.
template <int G>
LV_SHA_TARGET void Group(Sha256Registers& r) {
    const __m128i& m = r.M[G % 4];
    __m128i wk = _mm_add_epi32(m, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha256RoundConstants + 4 * G)));
    r.cdgh = _mm_sha256rnds2_epu32(r.cdgh, r.abef, wk);
    // Schedule: group G + 4 = sha256msg2(sha256msg1(group G, G + 1) + words 4G + 9 .. 4G + 12,
    // group G + 3). The words 4G + 9 .. 4G + 12 straddle groups G + 2 and G + 3.
    if constexpr (G >= 3 && G <= 14) {
        __m128i& next = r.M[(G + 1) % 4];
        next = _mm_add_epi32(next, _mm_alignr_epi8(m, r.M[(G + 3) % 4], 4));
        next = _mm_sha256msg2_epu32(next, m);
    }
    wk = _mm_shuffle_epi32(wk, 0x0E);
    r.abef = _mm_sha256rnds2_epu32(r.abef, r.cdgh, wk);
    if constexpr (G >= 1 && G <= 12)
        r.M[(G + 3) % 4] = _mm_sha256msg1_epu32(r.M[(G + 3) % 4], m);
}

template <int... G>
LV_SHA_TARGET void Groups(Sha256Registers& r, std::integer_sequence<int, G...>) {
    (Group<G>(r), ...);
}

}  // namespace

void Sha256CompressShaNi(uint32_t* State, const uint8_t* Blocks, size_t Count) {
    // Makes each word of a block quarter big-endian, keeping the words in order.
    const __m128i swap = _mm_set_epi64x(0x0C0D0E0F08090A0B, 0x0405060700010203);
    // From the chaining value's word order (a, b, c, d), (e, f, g, h) to the pairs the
    // instructions use, highest lane first: (a, b, e, f) and (c, d, g, h).
    const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(State));
    const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(State + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; Count > 0; --Count, Blocks += 64) {
        Sha256Registers r;
        r.abef = abef;
        r.cdgh = cdgh;
        for (int i = 0; i < 4; ++i)
            r.M[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Blocks + 16 * i)), swap);
        Groups(r, std::make_integer_sequence<int, 16>{});
        abef = _mm_add_epi32(r.abef, abef);
        cdgh = _mm_add_epi32(r.cdgh, cdgh);
    }
    // Back to the chaining value's order.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(State), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(State + 4), _mm_alignr_epi8(dchg, feba, 8));
}

LV_TARGET_REGION_END()

#endif
