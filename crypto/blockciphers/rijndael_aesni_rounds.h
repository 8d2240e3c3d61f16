// SPDX-License-Identifier: GPL-3.0-or-later
// The rounds of the AES-instruction code over one register type L (Xmm: one block, Ymm: two,
// Zmm: four), shared by the instruction-set files. Each includes this inside its target region
// and an anonymous namespace, after <cstring> and rijndael_keyschedule.h, so every function here
// is compiled for that file's instructions and no inline function is shared between two of them.
//
// L supplies V (the register type), kBlocks, Key(row), Load, Store, Xor, Enc, EncLast, Dec,
// DecLast and Previous(cv, in) (the CBC chaining values of the register of blocks at `in`).

using rijndael_detail::Row;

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
    // The last round ends in XORing its key, so the chaining values go into that key: one XOR
    // per register fewer on the path from the rounds to the store.
    k = L::Key(drk[0]);
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j)
        L::Store(out + kStep * j, L::DecLast(x[j], L::Xor(k, prev[j])));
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
