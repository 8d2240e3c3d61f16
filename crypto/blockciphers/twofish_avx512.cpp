// SPDX-License-Identifier: GPL-3.0-or-later
// Twofish on AVX-512 with byte permutes (VBMI) and the affine byte instruction (GFNI); see
// twofish_code.h.
#include "crypto/blockciphers/twofish_code.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "crypto/target_region.h"

// GCC 12 reports the deliberately undefined pass-through operand inside its own unmasked
// AVX-512 intrinsics as (possibly) uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

LV_TARGET_REGION_BEGIN("avx2,avx512f,avx512bw,avx512vbmi,gfni")

namespace twofish_avx512 {
namespace {

typedef uint32_t V16 __attribute__((vector_size(64)));

// ---- g without memory lookups ----
//
// g is the MDS matrix applied to four key-dependent byte S-boxes. With byte permutes over two
// registers (128 table bytes) each S-box of 256 bytes takes two permutes per byte position, and
// multiplying bytes by a constant of the MDS field is a linear map of their bits, which one affine
// byte instruction applies. The S-boxes are read out of the full tables: column j of the MDS
// matrix has its 1 in row {0, 3, 2, 1}[j], so that byte of sbox[j][x] is S-box j of x.

// The 8 x 8 bit matrix, in the affine instruction's layout (byte 7 - i of the qword gives output
// bit i), that multiplies a byte by c modulo x^8+x^6+x^5+x^3+1.
constexpr uint64_t MulMatrix(uint32_t c) {
    uint64_t m = 0;
    for (int k = 0; k < 8; ++k) {
        // Column k: c times x^k, reduced.
        uint32_t p = c;
        for (int i = 0; i < k; ++i) {
            p <<= 1;
            if (p & 0x100)
                p ^= 0x169;
        }
        for (int i = 0; i < 8; ++i)
            if (p >> i & 1)
                m |= uint64_t{1} << (8 * (7 - i) + k);
    }
    return m;
}

struct Vbmi {
    using W = V16;
    using I = __m512i;
    static constexpr uint64_t kBlocks = 16;
    // Each S-box as four registers of 64 bytes.
    struct Tables {
        I t[4][4];
    };
    static W Load(const uint8_t* p) { return (W)_mm512_loadu_si512(p); }
    static void Store(uint8_t* p, W v) { _mm512_storeu_si512(p, (I)v); }
    // Four registers of whole blocks (one block per 128-bit lane each) become four registers of
    // words: after Transpose, register w holds word w of every block. The transposition works
    // within each 128-bit lane, so it is its own inverse and brings the blocks back to where they
    // came from.
    static void Transpose(W& a, W& b, W& c, W& d) {
        const I t0 = _mm512_unpacklo_epi32((I)a, (I)b), t1 = _mm512_unpacklo_epi32((I)c, (I)d);
        const I t2 = _mm512_unpackhi_epi32((I)a, (I)b), t3 = _mm512_unpackhi_epi32((I)c, (I)d);
        a = (W)_mm512_unpacklo_epi64(t0, t1);
        b = (W)_mm512_unpackhi_epi64(t0, t1);
        c = (W)_mm512_unpacklo_epi64(t2, t3);
        d = (W)_mm512_unpackhi_epi64(t2, t3);
    }
    template <int N>
    static W Rotl(W x) {
        return (W)_mm512_rol_epi32((I)x, N);
    }
    static Tables Prepare(const uint32_t (*S)[256]) {
        static constexpr int kRow[4] = {0, 3, 2, 1};
        Tables t;
        for (int j = 0; j < 4; ++j)
            for (int q = 0; q < 4; ++q) {
                __m128i part[4];
                for (int r = 0; r < 4; ++r) {
                    const I words = _mm512_load_si512(S[j] + 64 * q + 16 * r);
                    part[r] = _mm512_cvtepi32_epi8(_mm512_srli_epi32(words, 8 * kRow[j]));
                }
                const __m256i lo = _mm256_inserti128_si256(_mm256_castsi128_si256(part[0]), part[1], 1);
                const __m256i hi = _mm256_inserti128_si256(_mm256_castsi128_si256(part[2]), part[3], 1);
                t.t[j][q] = _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
            }
        return t;
    }
    // Word k of a 128-bit lane of the byte shuffle control that puts byte s[i] of each 32-bit
    // word into its byte i, or zero where s[i] < 0 (the control counts bytes within the lane).
    static constexpr int Pick(int k, int s0, int s1, int s2, int s3) {
        auto b = [k](int s, int i) { return static_cast<uint32_t>(s < 0 ? 0x80 : 4 * k + s) << (8 * i); };
        return static_cast<int>(b(s0, 0) | b(s1, 1) | b(s2, 2) | b(s3, 3));
    }
    template <int S0, int S1, int S2, int S3>
    static I Shuffle(I x) {
        return _mm512_shuffle_epi8(x, _mm512_set4_epi32(Pick(3, S0, S1, S2, S3), Pick(2, S0, S1, S2, S3),
                                                        Pick(1, S0, S1, S2, S3), Pick(0, S0, S1, S2, S3)));
    }
    static W G(const Tables& t, W in) {
        const I x = (I)in;
        // S-box j on byte j of every word: the low half of the box where the byte's top bit is
        // clear, the high half where it is set; each permute replaces only its own bytes, which
        // still hold the input until then.
        const __mmask64 top = _mm512_movepi8_mask(x);
        I y = x;
        for (int j = 0; j < 4; ++j) {
            const __mmask64 at = 0x1111111111111111ull << j;
            y = _mm512_mask2_permutex2var_epi8(t.t[j][0], y, _kandn_mask64(top, at), t.t[j][1]);
            y = _mm512_mask2_permutex2var_epi8(t.t[j][2], y, _kand_mask64(top, at), t.t[j][3]);
        }
        // The MDS matrix by rows: 01 EF 5B 5B / 5B EF EF 01 / EF 5B 01 EF / EF 01 EF 5B.
        const I e = _mm512_gf2p8affine_epi64_epi8(y, _mm512_set1_epi64(static_cast<long long>(MulMatrix(0xEF))), 0);
        const I f = _mm512_gf2p8affine_epi64_epi8(y, _mm512_set1_epi64(static_cast<long long>(MulMatrix(0x5B))), 0);
        const I a = Shuffle<0, 3, 2, 1>(y);
        const I b = Shuffle<1, 1, 0, 0>(e);
        const I c = Shuffle<-1, 2, 3, 2>(e);
        const I d = Shuffle<2, 0, 1, 3>(f);
        const I g = _mm512_srli_epi32(f, 24);
        return (W)_mm512_ternarylogic_epi32(_mm512_ternarylogic_epi32(a, b, c, 0x96), d, g, 0x96);
    }
};

// One round on words A, B (into g) and C, D (which take the result), for every set; the same
// equations as the portable code's rounds.
template <typename L, int Sets, bool Decrypt, int A, int B, int C, int D>
inline void Round(const typename L::Tables& S, typename L::W (&w)[Sets][4], const uint32_t* K) {
    using W = typename L::W;
    W t0[Sets], t1[Sets];
#pragma GCC unroll 4
    for (int s = 0; s < Sets; ++s) {
        t0[s] = L::G(S, w[s][A]);
        t1[s] = L::G(S, L::template Rotl<8>(w[s][B]));
    }
#pragma GCC unroll 4
    for (int s = 0; s < Sets; ++s) {
        const W u0 = t0[s] + t1[s] + K[0], u1 = t0[s] + (t1[s] << 1) + K[1];
        if constexpr (!Decrypt) {
            w[s][C] = L::template Rotl<31>(w[s][C] ^ u0);
            w[s][D] = L::template Rotl<1>(w[s][D]) ^ u1;
        } else {
            w[s][C] = L::template Rotl<1>(w[s][C]) ^ u0;
            w[s][D] = L::template Rotl<31>(w[s][D] ^ u1);
        }
    }
}

// One pass over Sets x L::kBlocks consecutive blocks. Input whitening takes K[0..3] when
// encrypting and K[4..7] when decrypting, output whitening the other four; the output words are
// the state's in the order 2, 3, 0, 1.
template <typename L, int Sets, bool Decrypt>
inline void Pass(const uint32_t* K, const typename L::Tables& S, const uint8_t* in, uint8_t* out) {
    using W = typename L::W;
    constexpr uint64_t kStep = 4 * L::kBlocks;  // bytes per register: a quarter of a set
    constexpr int wi = Decrypt ? 4 : 0, wo = Decrypt ? 0 : 4;
    W w[Sets][4];
#pragma GCC unroll 4
    for (int s = 0; s < Sets; ++s) {
        const uint8_t* p = in + 4 * kStep * s;
        w[s][0] = L::Load(p);
        w[s][1] = L::Load(p + kStep);
        w[s][2] = L::Load(p + 2 * kStep);
        w[s][3] = L::Load(p + 3 * kStep);
        L::Transpose(w[s][0], w[s][1], w[s][2], w[s][3]);
        for (int i = 0; i < 4; ++i)
            w[s][i] ^= K[wi + i];
    }
    if constexpr (!Decrypt) {
#pragma GCC unroll 8
        for (int n = 8; n < 40; n += 4) {
            Round<L, Sets, false, 0, 1, 2, 3>(S, w, K + n);
            Round<L, Sets, false, 2, 3, 0, 1>(S, w, K + n + 2);
        }
    } else {
#pragma GCC unroll 8
        for (int n = 36; n >= 8; n -= 4) {
            Round<L, Sets, true, 0, 1, 2, 3>(S, w, K + n + 2);
            Round<L, Sets, true, 2, 3, 0, 1>(S, w, K + n);
        }
    }
#pragma GCC unroll 4
    for (int s = 0; s < Sets; ++s) {
        W x0 = w[s][2] ^ K[wo], x1 = w[s][3] ^ K[wo + 1], x2 = w[s][0] ^ K[wo + 2], x3 = w[s][1] ^ K[wo + 3];
        L::Transpose(x0, x1, x2, x3);
        uint8_t* p = out + 4 * kStep * s;
        L::Store(p, x0);
        L::Store(p + kStep, x1);
        L::Store(p + 2 * kStep, x2);
        L::Store(p + 3 * kStep, x3);
    }
}

// Passes of two sets while they fill, then at most one pass of a single set.
template <typename L, bool Decrypt>
inline uint64_t Loop(const uint32_t* K, const uint32_t (*S)[256], const uint8_t* in, uint8_t* out, uint64_t n) {
    uint64_t done = 0;
    if (n < L::kBlocks)
        return 0;
    const typename L::Tables T = L::Prepare(S);
    for (; n - done >= 2 * L::kBlocks; done += 2 * L::kBlocks)
        Pass<L, 2, Decrypt>(K, T, in + 16 * done, out + 16 * done);
    if (n - done >= L::kBlocks) {
        Pass<L, 1, Decrypt>(K, T, in + 16 * done, out + 16 * done);
        done += L::kBlocks;
    }
    return done;
}

}  // namespace

[[gnu::flatten]] uint64_t EncryptBlocks(const uint32_t* subkeys, const uint32_t (*sbox)[256], const uint8_t* in,
                                        uint8_t* out, uint64_t n) {
    return Loop<Vbmi, false>(subkeys, sbox, in, out, n);
}

[[gnu::flatten]] uint64_t DecryptBlocks(const uint32_t* subkeys, const uint32_t (*sbox)[256], const uint8_t* in,
                                        uint8_t* out, uint64_t n) {
    return Loop<Vbmi, true>(subkeys, sbox, in, out, n);
}

}  // namespace twofish_avx512

LV_TARGET_REGION_END()

#endif
