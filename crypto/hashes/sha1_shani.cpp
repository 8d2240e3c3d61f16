// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-1 compression on the x86 SHA extensions. One sha1rnds4 performs four steps; the message
// schedule runs four words at a time with sha1msg1, a XOR and sha1msg2, so that the words of
// the group after next are ready when the rounds reach them.
#include "crypto/hashes/sha1.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <utility>

#include "crypto/target_region.h"

#define LV_SHA_TARGET __attribute__((always_inline)) inline

LV_TARGET_REGION_BEGIN("sha,sse4.1")

namespace {

// The registers of one block: the working variables a..d (a in the highest lane), the value e
// enters the next group with (in the highest lane), and the last four groups of message words,
// group g in M[g % 4] with its first word in the highest lane.
struct Sha1Registers {
    __m128i abcd;
    __m128i e;
    __m128i M[4];
};

// Four steps, group G of twenty. The e of a group is a of four steps earlier, rotated, which
// sha1nexte derives from the saved abcd while adding the message words; the first group adds
// the chaining value's e instead.
template <int G>
LV_SHA_TARGET void Group(Sha1Registers& r) {
    __m128i& m = r.M[G % 4];
    const __m128i e = G == 0 ? _mm_add_epi32(r.e, m) : _mm_sha1nexte_epu32(r.e, m);
    r.e = r.abcd;
    // Schedule: group G + 4 = sha1msg2(sha1msg1(group G, G + 1) ^ group G + 2, group G + 3),
    // built up over the three groups after G as each input becomes available.
    if constexpr (G >= 3 && G <= 18)
        r.M[(G + 1) % 4] = _mm_sha1msg2_epu32(r.M[(G + 1) % 4], m);
    r.abcd = _mm_sha1rnds4_epu32(r.abcd, e, G / 5);
    if constexpr (G >= 1 && G <= 16)
        r.M[(G + 3) % 4] = _mm_sha1msg1_epu32(r.M[(G + 3) % 4], m);
    if constexpr (G >= 2 && G <= 17)
        r.M[(G + 2) % 4] = _mm_xor_si128(r.M[(G + 2) % 4], m);
}

template <int... G>
LV_SHA_TARGET void Groups(Sha1Registers& r, std::integer_sequence<int, G...>) {
    (Group<G>(r), ...);
}

}  // namespace

void Sha1CompressShaNi(uint32_t* State, const uint8_t* Blocks, size_t Count) {
    // Reverses the 16 bytes of a block quarter: each word becomes big-endian and the first word
    // moves to the highest lane, where the instructions expect it.
    const __m128i reverse = _mm_set_epi64x(0x0001020304050607, 0x08090A0B0C0D0E0F);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(State)), 0x1B);
    __m128i e = _mm_set_epi32(static_cast<int>(State[4]), 0, 0, 0);
    for (; Count > 0; --Count, Blocks += 64) {
        Sha1Registers r;
        r.abcd = abcd;
        r.e = e;
        for (int i = 0; i < 4; ++i)
            r.M[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Blocks + 16 * i)), reverse);
        Groups(r, std::make_integer_sequence<int, 20>{});
        // The final e is a of four steps before the end, rotated; add the chaining values.
        e = _mm_sha1nexte_epu32(r.e, e);
        abcd = _mm_add_epi32(r.abcd, abcd);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(State), _mm_shuffle_epi32(abcd, 0x1B));
    State[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

LV_TARGET_REGION_END()

#endif
