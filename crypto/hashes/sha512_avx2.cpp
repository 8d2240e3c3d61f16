// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-512 compression with the message schedule on AVX2. Blocks are taken in pairs: the
// schedules of both are computed together, one block in each 128-bit half of the vector
// registers, two words of each per half, and stored with the round constants added into a table
// from which the steps of each block run on the general registers (with BMI2's rotations, which
// leave their source intact). The schedule of the next pair is computed between the steps of the
// current pair's first block, where the vector units would otherwise stand idle.
#include "crypto/hashes/sha512.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <utility>

#include "platform/ByteOrder.h"
#include "platform/SecureWipe.h"

#include "crypto/target_region.h"

#define LV_AVX2_INLINE __attribute__((always_inline)) inline

LV_TARGET_REGION_BEGIN("avx2,bmi2")

namespace {

// Words t and t + 1 of two blocks' schedules: the first block's in the low half, the second's in
// the high half.
using Pair = __m256i;

LV_AVX2_INLINE Pair Shr(Pair x, int n) {
    return _mm256_srli_epi64(x, n);
}
LV_AVX2_INLINE Pair Shl(Pair x, int n) {
    return _mm256_slli_epi64(x, n);
}
LV_AVX2_INLINE Pair Xor(Pair x, Pair y) {
    return _mm256_xor_si256(x, y);
}
LV_AVX2_INLINE Pair Add(Pair x, Pair y) {
    return _mm256_add_epi64(x, y);
}

// sigma0(x) = (x >>> 1) ^ (x >>> 8) ^ (x >> 7); the rotation by 8 is a byte shuffle.
LV_AVX2_INLINE Pair SmallSigma0(Pair x) {
    const Pair rot8 = _mm256_setr_epi8(1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8,  //
                                       1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8);
    return Xor(Xor(Shr(x, 1), Shl(x, 63)), Xor(_mm256_shuffle_epi8(x, rot8), Shr(x, 7)));
}

// sigma1(x) = (x >>> 19) ^ (x >>> 61) ^ (x >> 6).
LV_AVX2_INLINE Pair SmallSigma1(Pair x) {
    return Xor(Xor(Xor(Shr(x, 19), Shl(x, 45)), Xor(Shr(x, 61), Shl(x, 3))), Shr(x, 6));
}

// The schedule of a pair of blocks, built two words at a time into a table: row k holds words 2k
// and 2k + 1 of both blocks plus their round constants.
struct Schedule {
    Pair X[8];  // the last sixteen words, words 2k and 2k + 1 in X[k % 8]
    Pair* Table;
    const uint8_t* First;
    const uint8_t* Second;

    // Row `row` of the table, K = row % 8. The first eight rows (Load) take the blocks' words;
    // each later one follows from earlier words, W[t] = sigma1(W[t - 2]) + W[t - 7] +
    // sigma0(W[t - 15]) + W[t - 16], two at a time: t - 2 and t - 1 are the row before, while
    // t - 7, t - 6 and t - 15, t - 14 straddle two rows.
    template <int K, bool Load>
    LV_AVX2_INLINE void Row(int row) {
        Pair& x = X[K % 8];
        if constexpr (Load) {
            // Makes each 64-bit word big-endian.
            const Pair swap = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,  //
                                               7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(First + 16 * K));
            const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Second + 16 * K));
            x = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), swap);
        } else {
            const Pair w7 = _mm256_alignr_epi8(X[(K + 5) % 8], X[(K + 4) % 8], 8);
            const Pair w15 = _mm256_alignr_epi8(X[(K + 1) % 8], x, 8);
            x = Add(Add(x, SmallSigma0(w15)), Add(w7, SmallSigma1(X[(K + 7) % 8])));
        }
        const Pair constants = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha512RoundConstants + 2 * row)));
        _mm256_store_si256(Table + row, Add(x, constants));
    }
};

// Keeps the compiler from regrouping a sum: the additions of a step are ordered so that the
// values computed last (the Sigma functions of the newest a and e) are added last.
#define LV_SETTLE(x) __asm__("" : "+r"(x))

// One step, with wk the schedule word plus round constant; the working variables rotate by
// renaming. Maj(a, b, c) = (a & (b ^ c)) ^ (b & c), where b ^ c is the a ^ b of the step before.
#define LV_STEP(a, b, c, d, e, f, g, h, wk)                                   \
    do {                                                                      \
        uint64_t t1 = h + (wk) + (g ^ (e & (f ^ g)));                         \
        LV_SETTLE(t1);                                                        \
        t1 += bo::rotr64(e, 14) ^ bo::rotr64(e, 18) ^ bo::rotr64(e, 41);      \
        const uint64_t ab = a ^ b;                                            \
        uint64_t an = t1 + ((a & bc) ^ (b & c));                              \
        LV_SETTLE(an);                                                        \
        d += t1;                                                              \
        h = an + (bo::rotr64(a, 28) ^ bo::rotr64(a, 34) ^ bo::rotr64(a, 39)); \
        bc = ab;                                                              \
    } while (0)

// For steps with nothing to do in between.
struct NoRows {
    template <int K, bool Load>
    LV_AVX2_INLINE void Row(int) {}
};

// The working variables of one block.
struct Working {
    uint64_t a, b, c, d, e, f, g, h, bc;

    LV_AVX2_INLINE explicit Working(const uint64_t* State)
        : a(State[0]),
          b(State[1]),
          c(State[2]),
          d(State[3]),
          e(State[4]),
          f(State[5]),
          g(State[6]),
          h(State[7]),
          bc(State[1] ^ State[2]) {}

    LV_AVX2_INLINE void AddTo(uint64_t* State) const {
        State[0] += a;
        State[1] += b;
        State[2] += c;
        State[3] += d;
        State[4] += e;
        State[5] += f;
        State[6] += g;
        State[7] += h;
    }

    // Steps 2I and 2I + 1 of a block whose words plus constants for steps t and t + 1 are at
    // WK[4 * (t / 2)] and the word after it, then row I of the next schedule.
    template <int I, bool Load, typename Next>
    LV_AVX2_INLINE void TwoSteps(const uint64_t* WK, Next& next, int base) {
        WK += 4 * I;
        if constexpr (I % 4 == 0) {
            LV_STEP(a, b, c, d, e, f, g, h, WK[0]);
            LV_STEP(h, a, b, c, d, e, f, g, WK[1]);
        } else if constexpr (I % 4 == 1) {
            LV_STEP(g, h, a, b, c, d, e, f, WK[0]);
            LV_STEP(f, g, h, a, b, c, d, e, WK[1]);
        } else if constexpr (I % 4 == 2) {
            LV_STEP(e, f, g, h, a, b, c, d, WK[0]);
            LV_STEP(d, e, f, g, h, a, b, c, WK[1]);
        } else {
            LV_STEP(c, d, e, f, g, h, a, b, WK[0]);
            LV_STEP(b, c, d, e, f, g, h, a, WK[1]);
        }
        next.template Row<I, Load>(base + I);
    }

    // Steps 2I and 2I + 1 for each I given, with row base + I of the next schedule after each
    // pair of steps.
    template <bool Load, typename Next, int... I>
    LV_AVX2_INLINE void Chunk(const uint64_t* WK, Next& next, int base, std::integer_sequence<int, I...>) {
        (TwoSteps<I, Load>(WK, next, base), ...);
    }

    // All 80 steps of a block, with the 40 rows of the next schedule in between: the sixteen
    // steps beside the rows that load the next blocks, then four more chunks of sixteen in a
    // loop. Loops keep the code small enough for the processor's decoded-instruction cache;
    // written out in full, both blocks' steps ran at two thirds of the speed.
    LV_AVX2_INLINE void Steps(const uint64_t* WK, Schedule& next) {
        Chunk<true>(WK, next, 0, std::make_integer_sequence<int, 8>{});
        for (int j = 1; j < 5; ++j)
            Chunk<false>(WK + 32 * j, next, 8 * j, std::make_integer_sequence<int, 8>{});
    }

    // All 80 steps of a block on their own, eight at a time.
    LV_AVX2_INLINE void Steps(const uint64_t* WK) {
        NoRows none;
        for (int t = 0; t < 80; t += 8, WK += 16)
            Chunk<false>(WK, none, 0, std::make_integer_sequence<int, 4>{});
    }
};

#undef LV_STEP
#undef LV_SETTLE

template <int... K>
LV_AVX2_INLINE void AllRows(Schedule& s, std::integer_sequence<int, K...>) {
    (s.Row<K % 8, (K < 8)>(K), ...);
}

// The tables take 2.5 KiB of the stack frame, and the compiler adds spill slots for the
// schedule's words and temporaries. All of it is wiped after each call by overwriting this much
// of the stack, well over the frame's size.
constexpr size_t kStackBytes = 8192;

[[gnu::noinline]] void CompressPairs(uint64_t* State, const uint8_t* Blocks, size_t Count) {
    // The schedules plus constants of the pair in hand and of the next pair.
    alignas(32) Pair tables[2][40];
    // The pair in hand, scheduled before the loop; a lone last block is scheduled twice over.
    Schedule current{{}, tables[0], Blocks, Blocks + (Count >= 2 ? 128 : 0)};
    AllRows(current, std::make_integer_sequence<int, 40>{});
    while (Count > 0) {
        const size_t now = Count >= 2 ? 2 : 1;
        Blocks += 128 * now;
        Count -= now;
        // The pair after this one; past the last pair, the last one again, and its schedule unused.
        const uint8_t* first = Count > 0 ? Blocks : current.First;
        Schedule next{{}, current.Table == tables[0] ? tables[1] : tables[0], first, first + (Count >= 2 ? 128 : 0)};
        const uint64_t* WK = reinterpret_cast<const uint64_t*>(current.Table);
        Working v(State);
        v.Steps(WK, next);
        v.AddTo(State);
        if (now == 2) {
            Working w(State);
            w.Steps(WK + 2);
            w.AddTo(State);
        }
        current = next;
    }
}

}  // namespace

void Sha512CompressAvx2(uint64_t* State, const uint8_t* Blocks, size_t Count) {
    CompressPairs(State, Blocks, Count);
    SecureZeroStackBelow(kStackBytes);
}

LV_TARGET_REGION_END()

#endif
