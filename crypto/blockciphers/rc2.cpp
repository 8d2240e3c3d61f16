#include "crypto/blockciphers/rc2.h"

#include <bit>
#include <cstring>
#include <memory>

#include "crypto/selftest.h"
#include "platform/ByteOrder.h"
#include "platform/CpuFeatures.h"
#include "platform/SecureWipe.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// PITABLE: a permutation of 0..255 derived from the digits of pi.
// clang-format off
constexpr uint8_t kPiTable[256] = {
    0xD9, 0x78, 0xF9, 0xC4, 0x19, 0xDD, 0xB5, 0xED, 0x28, 0xE9, 0xFD, 0x79, 0x4A, 0xA0, 0xD8, 0x9D,
    0xC6, 0x7E, 0x37, 0x83, 0x2B, 0x76, 0x53, 0x8E, 0x62, 0x4C, 0x64, 0x88, 0x44, 0x8B, 0xFB, 0xA2,
    0x17, 0x9A, 0x59, 0xF5, 0x87, 0xB3, 0x4F, 0x13, 0x61, 0x45, 0x6D, 0x8D, 0x09, 0x81, 0x7D, 0x32,
    0xBD, 0x8F, 0x40, 0xEB, 0x86, 0xB7, 0x7B, 0x0B, 0xF0, 0x95, 0x21, 0x22, 0x5C, 0x6B, 0x4E, 0x82,
    0x54, 0xD6, 0x65, 0x93, 0xCE, 0x60, 0xB2, 0x1C, 0x73, 0x56, 0xC0, 0x14, 0xA7, 0x8C, 0xF1, 0xDC,
    0x12, 0x75, 0xCA, 0x1F, 0x3B, 0xBE, 0xE4, 0xD1, 0x42, 0x3D, 0xD4, 0x30, 0xA3, 0x3C, 0xB6, 0x26,
    0x6F, 0xBF, 0x0E, 0xDA, 0x46, 0x69, 0x07, 0x57, 0x27, 0xF2, 0x1D, 0x9B, 0xBC, 0x94, 0x43, 0x03,
    0xF8, 0x11, 0xC7, 0xF6, 0x90, 0xEF, 0x3E, 0xE7, 0x06, 0xC3, 0xD5, 0x2F, 0xC8, 0x66, 0x1E, 0xD7,
    0x08, 0xE8, 0xEA, 0xDE, 0x80, 0x52, 0xEE, 0xF7, 0x84, 0xAA, 0x72, 0xAC, 0x35, 0x4D, 0x6A, 0x2A,
    0x96, 0x1A, 0xD2, 0x71, 0x5A, 0x15, 0x49, 0x74, 0x4B, 0x9F, 0xD0, 0x5E, 0x04, 0x18, 0xA4, 0xEC,
    0xC2, 0xE0, 0x41, 0x6E, 0x0F, 0x51, 0xCB, 0xCC, 0x24, 0x91, 0xAF, 0x50, 0xA1, 0xF4, 0x70, 0x39,
    0x99, 0x7C, 0x3A, 0x85, 0x23, 0xB8, 0xB4, 0x7A, 0xFC, 0x02, 0x36, 0x5B, 0x25, 0x55, 0x97, 0x31,
    0x2D, 0x5D, 0xFA, 0x98, 0xE3, 0x8A, 0x92, 0xAE, 0x05, 0xDF, 0x29, 0x10, 0x67, 0x6C, 0xBA, 0xC9,
    0xD3, 0x00, 0xE6, 0xCF, 0xE1, 0x9E, 0xA8, 0x2C, 0x63, 0x16, 0x01, 0x3F, 0x58, 0xE2, 0x89, 0xA9,
    0x0D, 0x38, 0x34, 0x1B, 0xAB, 0x33, 0xFF, 0xB0, 0xBB, 0x48, 0x0C, 0x5F, 0xB9, 0xB1, 0xCD, 0x2E,
    0xC5, 0xF3, 0xDB, 0x47, 0xE5, 0xA5, 0x9C, 0x77, 0x0A, 0xA6, 0x20, 0x68, 0xFE, 0x7F, 0xC1, 0xAD,
};
// clang-format on

}  // namespace

void TDCP_rc2::Burn() {
    SecureZero(KeyData, sizeof(KeyData));
    SecureZero(KeyLanes, sizeof(KeyLanes));
    TDCP_blockcipher64::Burn();
}

void TDCP_rc2::ScheduleKey(const void* Key, uint32_t Size) {
    const uint32_t t = Size / 8;
    if (t == 0) {
        Burn();
        throw EDCP_cipher("Invalid key size");
    }
    uint8_t L[128] = {};
    std::memcpy(L, Key, t);
    for (uint32_t i = t; i < 128; ++i)
        L[i] = kPiTable[(L[i - t] + L[i - 1]) & 0xFF];
    // With the effective key length at its maximum the reduction step only replaces L[0].
    L[0] = kPiTable[L[0]];
    for (int i = 0; i < 64; ++i)
        KeyData[i] = bo::load_le16(L + 2 * i);
    SecureZero(L, sizeof(L));
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 8; ++j)
            KeyLanes[i][j] = KeyData[i];
    fLanes = CpuFeatures().Sse2;
}

namespace {

// The rounds keep each 16-bit word in the low half of a 32-bit variable and let the high half
// hold whatever the additions carried into it: AND, OR, XOR, NOT, + and - never move high bits
// down, so only the rotations need the low half alone. On x86 a 16-bit rotate instruction does
// exactly that in place; elsewhere the word is cut to 16 bits first.
template <int N>
inline uint32_t Rol(uint32_t x) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm("rolw %1, %w0" : "+r"(x) : "I"(N) : "cc");
    return x;
#else
    return std::rotl(static_cast<uint16_t>(x), N);
#endif
}
template <int N>
inline uint32_t Ror(uint32_t x) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm("rorw %1, %w0" : "+r"(x) : "I"(N) : "cc");
    return x;
#else
    return std::rotr(static_cast<uint16_t>(x), N);
#endif
}

// Every step waits for the word computed just before it. The part of the step that does not
// (the old word and its key word) is summed first and hidden from the optimiser, which would
// otherwise re-associate the sum and put both additions after the wait.
inline uint32_t Early(uint32_t x) {
#if defined(__GNUC__)
    asm("" : "+r"(x));
#endif
    return x;
}

#if defined(__SSE2__)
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
inline __m128i KeyAt(const uint16_t* K, __m128i x) {
    auto at = [K](int v) { return static_cast<short>(K[v & 63]); };
    return _mm_setr_epi16(at(_mm_extract_epi16(x, 0)), at(_mm_extract_epi16(x, 1)), at(_mm_extract_epi16(x, 2)),
                          at(_mm_extract_epi16(x, 3)), at(_mm_extract_epi16(x, 4)), at(_mm_extract_epi16(x, 5)),
                          at(_mm_extract_epi16(x, 6)), at(_mm_extract_epi16(x, 7)));
}

// S groups of eight blocks, each step for every group before the next step. KL holds each key
// word in all eight lanes.
template <int S>
inline void EncryptGroups(const uint16_t* K, const uint16_t (*KL)[8], Lanes (&w)[S]) {
    auto key = [KL](int i) { return _mm_load_si128(reinterpret_cast<const __m128i*>(KL[i])); };
    auto mix = [&](int i) {
        const __m128i k0 = key(4 * i), k1 = key(4 * i + 1), k2 = key(4 * i + 2), k3 = key(4 * i + 3);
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
    };
    auto mash = [&] {
        for (Lanes& g : w) {
            g.r0 = _mm_add_epi16(g.r0, KeyAt(K, g.r3));
            g.r1 = _mm_add_epi16(g.r1, KeyAt(K, g.r0));
            g.r2 = _mm_add_epi16(g.r2, KeyAt(K, g.r1));
            g.r3 = _mm_add_epi16(g.r3, KeyAt(K, g.r2));
        }
    };
    for (int r = 0; r < 5; ++r)
        mix(r);
    mash();
    for (int r = 5; r < 11; ++r)
        mix(r);
    mash();
    for (int r = 11; r < 16; ++r)
        mix(r);
}

template <int S>
inline void DecryptGroups(const uint16_t* K, const uint16_t (*KL)[8], Lanes (&w)[S]) {
    auto key = [KL](int i) { return _mm_load_si128(reinterpret_cast<const __m128i*>(KL[i])); };
    auto unmix = [&](int i) {
        const __m128i k0 = key(4 * i), k1 = key(4 * i + 1), k2 = key(4 * i + 2), k3 = key(4 * i + 3);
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
    };
    auto unmash = [&] {
        for (Lanes& g : w) {
            g.r3 = _mm_sub_epi16(g.r3, KeyAt(K, g.r2));
            g.r2 = _mm_sub_epi16(g.r2, KeyAt(K, g.r1));
            g.r1 = _mm_sub_epi16(g.r1, KeyAt(K, g.r0));
            g.r0 = _mm_sub_epi16(g.r0, KeyAt(K, g.r3));
        }
    };
    for (int r = 15; r >= 11; --r)
        unmix(r);
    unmash();
    for (int r = 10; r >= 5; --r)
        unmix(r);
    unmash();
    for (int r = 4; r >= 0; --r)
        unmix(r);
}

// Count blocks, sixteen at a time (two groups), then eight, then one at a time.
template <bool Decrypt>
void LaneBlocks(const uint16_t* K, const uint16_t (*KL)[8], const uint8_t* in, uint8_t* out, uint32_t& count) {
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
    }
}
#endif

}  // namespace

void TDCP_rc2::EncryptECB(const void* Indata, void* Outdata) {
    RequireInitialized();
    const uint8_t* in = static_cast<const uint8_t*>(Indata);
    uint32_t r0 = bo::load_le16(in), r1 = bo::load_le16(in + 2);
    uint32_t r2 = bo::load_le16(in + 4), r3 = bo::load_le16(in + 6);
    const uint16_t* K = KeyData;
    // (a & b) + (~a & c) has no carries, so it is the bit select c ^ (a & (b ^ c)), which puts
    // only an AND and an XOR between the word just computed and the next rotation.
    auto mix = [&](const uint16_t* k) {
        r0 = Rol<1>(Early(r0 + k[0]) + (r1 ^ (r3 & (r2 ^ r1))));
        r1 = Rol<2>(Early(r1 + k[1]) + (r2 ^ (r0 & (r3 ^ r2))));
        r2 = Rol<3>(Early(r2 + k[2]) + (r3 ^ (r1 & (r0 ^ r3))));
        r3 = Rol<5>(Early(r3 + k[3]) + (r0 ^ (r2 & (r1 ^ r0))));
    };
    auto mash = [&] {
        r0 += K[r3 & 63];
        r1 += K[r0 & 63];
        r2 += K[r1 & 63];
        r3 += K[r2 & 63];
    };
    for (int r = 0; r < 5; ++r)
        mix(K + 4 * r);
    mash();
    for (int r = 5; r < 11; ++r)
        mix(K + 4 * r);
    mash();
    for (int r = 11; r < 16; ++r)
        mix(K + 4 * r);
    uint8_t* out = static_cast<uint8_t*>(Outdata);
    bo::store_le16(out, static_cast<uint16_t>(r0));
    bo::store_le16(out + 2, static_cast<uint16_t>(r1));
    bo::store_le16(out + 4, static_cast<uint16_t>(r2));
    bo::store_le16(out + 6, static_cast<uint16_t>(r3));
}

void TDCP_rc2::DecryptECB(const void* Indata, void* Outdata) {
    RequireInitialized();
    const uint8_t* in = static_cast<const uint8_t*>(Indata);
    uint32_t r0 = bo::load_le16(in), r1 = bo::load_le16(in + 2);
    uint32_t r2 = bo::load_le16(in + 4), r3 = bo::load_le16(in + 6);
    const uint16_t* K = KeyData;
    // Here the word waited for is the one the selector's complement picks from. The two parts of
    // the select have no bits in common, so each is subtracted on its own: only (~a & c) and one
    // subtraction come after the wait.
    auto unmix = [&](const uint16_t* k) {
        r3 = Early(Ror<5>(r3) - k[3] - (r2 & r1)) - (~r2 & r0);
        r2 = Early(Ror<3>(r2) - k[2] - (r1 & r0)) - (~r1 & r3);
        r1 = Early(Ror<2>(r1) - k[1] - (r0 & r3)) - (~r0 & r2);
        r0 = Early(Ror<1>(r0) - k[0] - (r3 & r2)) - (~r3 & r1);
    };
    auto unmash = [&] {
        r3 -= K[r2 & 63];
        r2 -= K[r1 & 63];
        r1 -= K[r0 & 63];
        r0 -= K[r3 & 63];
    };
    for (int r = 15; r >= 11; --r)
        unmix(K + 4 * r);
    unmash();
    for (int r = 10; r >= 5; --r)
        unmix(K + 4 * r);
    unmash();
    for (int r = 4; r >= 0; --r)
        unmix(K + 4 * r);
    uint8_t* out = static_cast<uint8_t*>(Outdata);
    bo::store_le16(out, static_cast<uint16_t>(r0));
    bo::store_le16(out + 2, static_cast<uint16_t>(r1));
    bo::store_le16(out + 4, static_cast<uint16_t>(r2));
    bo::store_le16(out + 6, static_cast<uint16_t>(r3));
}

void TDCP_rc2::EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count) {
    Blocks<false>(Indata, Outdata, Count);
}

void TDCP_rc2::DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count) {
    Blocks<true>(Indata, Outdata, Count);
}

template <bool Decrypt>
void TDCP_rc2::Blocks(const void* Indata, void* Outdata, uint32_t Count) {
    RequireInitialized();
    const uint8_t* in = static_cast<const uint8_t*>(Indata);
    uint8_t* out = static_cast<uint8_t*>(Outdata);
#if defined(__SSE2__)
    if (fLanes) {
        const uint32_t whole = Count & ~7u;
        LaneBlocks<Decrypt>(KeyData, KeyLanes, in, out, Count);
        in += 8 * whole;
        out += 8 * whole;
    }
#endif
    for (; Count != 0; --Count, in += 8, out += 8)
        Decrypt ? DecryptECB(in, out) : EncryptECB(in, out);
}

bool TDCP_rc2::SelfTest() {
    // Two 128-bit keys on the zero block, expanded with the 1024-bit effective key length: sixteen
    // zero bytes, and the 128-bit key of the RFC 2268 examples.
    static const uint8_t kKeys[2][16] = {
        {0},
        {0x88, 0xBC, 0xA9, 0x0E, 0x90, 0x87, 0x5A, 0x7F, 0x0F, 0x79, 0xC3, 0x84, 0x62, 0x7B, 0xAF, 0xB2},
    };
    static const uint8_t kCipher[2][8] = {
        {0x1C, 0x19, 0x8A, 0x83, 0x8D, 0xF0, 0x28, 0xB7},
        {0xDB, 0x66, 0x01, 0x5B, 0x97, 0x95, 0x4A, 0x43},
    };
    static const uint8_t kPlain[8] = {0};
    return CipherSelfTest<TDCP_rc2>({{kKeys[0], 128, kPlain, kCipher[0]}, {kKeys[1], 128, kPlain, kCipher[1]}});
}
