#include "crypto/blockciphers/cast_blowfish_simd.h"

#include "platform/CpuFeatures.h"

void SliceSBoxes(const uint32_t (*sbox)[256], TByteSlicedSBoxes& out) {
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 256; ++i)
                out.t[s][k][i] = static_cast<uint8_t>(sbox[s][i] >> (8 * k));
}

bool CastBlowfishSimdAvailable() {
    const TCpuFeatures& f = CpuFeatures();
    return f.Avx512F && f.Avx512BW && f.Avx512Vbmi;
}

#if defined(__x86_64__)

#include "crypto/blockciphers/bytelanes.h"

// The helpers below pass vector values between inline functions; each one is flattened into an
// entry point compiled for the instructions it uses, so no call with a wide vector argument
// remains for the ABI note to be about (the build optimises this file in every build type, since
// without optimisation the flattening is not done and the note would be right).
#pragma GCC diagnostic ignored "-Wpsabi"
// GCC 12 reports the deliberately undefined pass-through operand inside its own unmasked
// AVX-512 intrinsics as possibly uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace cast_blowfish_simd {
namespace {

using I = __m512i;
constexpr uint64_t kBlocks = 64;

// A half of 64 blocks: four registers of 16 words, word j of register i the half of block
// 16 i + j of the pass.
struct Half {
    I w[4];
};

// The words of S-box s for the 64 index bytes of `index`: byte k of each comes from byte table k,
// its lower 128 entries where the index's top bit is clear and the upper 128 where it is set;
// each permute replaces only its own bytes, which still hold the index until then. The four
// registers of bytes then go back into words.
BYTE_LANES_TARGET inline Half Lookup(const TByteSlicedSBoxes& S, int s, I index) {
    const __mmask64 top = _mm512_movepi8_mask(index);
    Half x;
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        const uint8_t* t = S.t[s][k];
        I y = _mm512_mask2_permutex2var_epi8(_mm512_load_si512(t), index, static_cast<__mmask64>(~top),
                                             _mm512_load_si512(t + 64));
        x.w[k] = _mm512_mask2_permutex2var_epi8(_mm512_load_si512(t + 128), y, top, _mm512_load_si512(t + 192));
    }
    bytelanes::UnsliceBytesWithinLanes(x.w);
    return x;
}

// How a round function joins two words.
enum Op { Add, Sub, Xor };

template <Op O>
BYTE_LANES_TARGET inline I Join(I a, I b) {
    if constexpr (O == Add)
        return _mm512_add_epi32(a, b);
    else if constexpr (O == Sub)
        return _mm512_sub_epi32(a, b);
    else
        return _mm512_xor_si512(a, b);
}

// dst ^= ((S1[a] O1 S2[b]) O2 S3[c]) O3 S4[d] for the bytes a (most significant) .. d of x.
template <Op O1, Op O2, Op O3>
BYTE_LANES_TARGET inline void Feistel(const TByteSlicedSBoxes& S, const Half& x, Half& dst) {
    Half p = x;
    bytelanes::SliceBytesWithinLanes(p.w);
    Half f = Lookup(S, 0, p.w[3]);
    const Half s2 = Lookup(S, 1, p.w[2]);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        f.w[i] = Join<O1>(f.w[i], s2.w[i]);
    const Half s3 = Lookup(S, 2, p.w[1]);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        f.w[i] = Join<O2>(f.w[i], s3.w[i]);
    const Half s4 = Lookup(S, 3, p.w[0]);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        dst.w[i] = _mm512_xor_si512(dst.w[i], Join<O3>(f.w[i], s4.w[i]));
}

// Each word's bytes reversed, between the big-endian halves of the blocks and the words of
// the lanes.
BYTE_LANES_TARGET inline void SwapBytes(Half& x) {
    const I swap = _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        x.w[i] = _mm512_shuffle_epi8(x.w[i], swap);
}

// Block j of the 64 at `in` into the halves a (its first four bytes, big-endian) and b.
BYTE_LANES_TARGET inline void Load(const uint8_t* in, Half& a, Half& b) {
    bytelanes::LoadWords(in, a.w, b.w);
    SwapBytes(a);
    SwapBytes(b);
}

// The blocks back, each as the half `a` then the half `b`.
BYTE_LANES_TARGET inline void Store(uint8_t* out, Half a, Half b) {
    SwapBytes(a);
    SwapBytes(b);
    bytelanes::StoreWords(out, a.w, b.w);
}

// ---- CAST-128 ----

// Round i (1-based) of type (i - 1) % 3: dst ^= f(src), with the masking key joined to src and
// the result rotated left by the rotation key before the lookups.
template <int Type>
BYTE_LANES_TARGET inline void CastRound(const TByteSlicedSBoxes& S, const Half& src, Half& dst, uint32_t km,
                                     uint32_t kr) {
    const I m = _mm512_set1_epi32(static_cast<int>(km)), r = _mm512_set1_epi32(static_cast<int>(kr));
    Half x;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        if constexpr (Type == 0)
            x.w[i] = _mm512_rolv_epi32(_mm512_add_epi32(m, src.w[i]), r);
        else if constexpr (Type == 1)
            x.w[i] = _mm512_rolv_epi32(_mm512_xor_si512(m, src.w[i]), r);
        else
            x.w[i] = _mm512_rolv_epi32(_mm512_sub_epi32(m, src.w[i]), r);
    }
    if constexpr (Type == 0)
        Feistel<Xor, Sub, Add>(S, x, dst);
    else if constexpr (Type == 1)
        Feistel<Sub, Add, Xor>(S, x, dst);
    else
        Feistel<Add, Xor, Sub>(S, x, dst);
}

// Round i on the halves: odd rounds change the half loaded first when encrypting (the second when
// decrypting), even rounds the other; the output is the halves in the other order.
BYTE_LANES_TARGET inline void CastStep(const TByteSlicedSBoxes& S, const uint32_t* key, int i, Half& l, Half& r) {
    Half& dst = i % 2 ? l : r;
    const Half& src = i % 2 ? r : l;
    switch ((i - 1) % 3) {
        case 0:
            CastRound<0>(S, src, dst, key[i - 1], key[i + 15]);
            break;
        case 1:
            CastRound<1>(S, src, dst, key[i - 1], key[i + 15]);
            break;
        default:
            CastRound<2>(S, src, dst, key[i - 1], key[i + 15]);
            break;
    }
}

[[gnu::flatten]] BYTE_LANES_TARGET uint64_t CastRun(bool decrypt, const uint32_t* key, uint32_t rounds,
                                             const TByteSlicedSBoxes& S, const uint8_t* in, uint8_t* out,
                                             uint64_t n) {
    uint64_t done = 0;
    for (; n - done >= kBlocks; done += kBlocks, in += 8 * kBlocks, out += 8 * kBlocks) {
        Half a, b;
        Load(in, a, b);
        // Encryption takes l as the first half, decryption as the second.
        Half& l = decrypt ? b : a;
        Half& r = decrypt ? a : b;
        const int last = static_cast<int>(rounds);
        if (!decrypt)
            for (int i = 1; i <= last; ++i)
                CastStep(S, key, i, l, r);
        else
            for (int i = last; i >= 1; --i)
                CastStep(S, key, i, l, r);
        Store(out, b, a);
    }
    return done;
}

// ---- Blowfish ----

BYTE_LANES_TARGET inline void XorKey(Half& x, uint32_t k) {
    const I v = _mm512_set1_epi32(static_cast<int>(k));
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        x.w[i] = _mm512_xor_si512(x.w[i], v);
}

[[gnu::flatten]] BYTE_LANES_TARGET uint64_t BlowfishRun(bool decrypt, const uint32_t* P, const TByteSlicedSBoxes& S,
                                                 const uint8_t* in, uint8_t* out, uint64_t n) {
    uint64_t done = 0;
    const int step = decrypt ? -1 : 1, first = decrypt ? 17 : 0;
    for (; n - done >= kBlocks; done += kBlocks, in += 8 * kBlocks, out += 8 * kBlocks) {
        Half l, r;
        Load(in, l, r);
        XorKey(l, P[first]);
        for (int i = 0, k = first; i < 8; ++i, k += 2 * step) {
            XorKey(r, P[k + step]);
            Feistel<Add, Xor, Add>(S, l, r);
            XorKey(l, P[k + 2 * step]);
            Feistel<Add, Xor, Add>(S, r, l);
        }
        XorKey(r, P[first + 17 * step]);
        Store(out, r, l);
    }
    return done;
}

}  // namespace

uint64_t Cast128Blocks(bool decrypt, const uint32_t* keyData, uint32_t rounds, const TByteSlicedSBoxes& sbox,
                       const uint8_t* in, uint8_t* out, uint64_t n) {
    return CastRun(decrypt, keyData, rounds, sbox, in, out, n);
}

uint64_t BlowfishBlocks(bool decrypt, const uint32_t* p, const TByteSlicedSBoxes& sbox, const uint8_t* in,
                        uint8_t* out, uint64_t n) {
    return BlowfishRun(decrypt, p, sbox, in, out, n);
}

}  // namespace cast_blowfish_simd

#endif
