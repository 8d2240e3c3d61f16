// SPDX-License-Identifier: GPL-3.0-or-later
// Serpent passes over one register type L, shared by the instruction-set files. Each includes
// this inside its target region and an anonymous namespace (after <cstring>, <bit> and <cstdint>,
// and together with serpent_bitslice.h), so every function here is compiled for that file's
// instructions and no inline function is shared between two of them.
//
// L supplies W (lanes of 32-bit words), kBlocks, Load, Store, Transpose (four registers of whole
// blocks to four registers of words and back: it is its own inverse) and Previous(cv, in) (the
// CBC chaining values of the register of blocks at `in`).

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

// Passes of two registers of L side by side while they fill; returns the blocks done.
template <typename L, bool Encrypt>
inline uint64_t EcbLoop(const uint32_t* key, const uint8_t* in, uint8_t* out, uint64_t n) {
    uint64_t done = 0;
    for (; n - done >= Twice<L>::kBlocks; done += Twice<L>::kBlocks)
        EcbPass<Twice<L>, Encrypt>(key, in + 16 * done, out + 16 * done);
    return done;
}

template <typename L>
inline uint64_t CbcLoop(const uint32_t* key, uint8_t* cv, const uint8_t* in, uint8_t* out, uint64_t n) {
    uint64_t done = 0;
    for (; n - done >= Twice<L>::kBlocks; done += Twice<L>::kBlocks)
        CbcPass<Twice<L>>(key, cv, in + 16 * done, out + 16 * done);
    return done;
}
