// SPDX-License-Identifier: GPL-3.0-or-later
// Loads and stores of little- and big-endian words from unaligned byte buffers, byte swaps and
// rotations. Every algorithm reads and writes its words through these helpers. The swaps,
// rotations and the words made of single bytes are constexpr, so constant tables can be built
// with them at compile time; the loads and stores go through memcpy on untyped buffers and are
// for run time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace bo {

template <typename T>
inline T load_native(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template <typename T>
inline void store_native(void* p, T v) {
    std::memcpy(p, &v, sizeof(T));
}

constexpr uint16_t bswap16(uint16_t v) {
    return __builtin_bswap16(v);
}
constexpr uint32_t bswap32(uint32_t v) {
    return __builtin_bswap32(v);
}
constexpr uint64_t bswap64(uint64_t v) {
    return __builtin_bswap64(v);
}

constexpr bool kLittle = std::endian::native == std::endian::little;

// The word load_le32 / load_be32 would read from the bytes b0, b1, b2, b3 in memory order.
constexpr uint32_t le32(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return uint32_t{b0} | uint32_t{b1} << 8 | uint32_t{b2} << 16 | uint32_t{b3} << 24;
}
constexpr uint32_t be32(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return le32(b3, b2, b1, b0);
}

inline uint32_t load_le32(const void* p) {
    uint32_t v = load_native<uint32_t>(p);
    return kLittle ? v : bswap32(v);
}
inline uint32_t load_be32(const void* p) {
    uint32_t v = load_native<uint32_t>(p);
    return kLittle ? bswap32(v) : v;
}
inline uint64_t load_le64(const void* p) {
    uint64_t v = load_native<uint64_t>(p);
    return kLittle ? v : bswap64(v);
}
inline uint64_t load_be64(const void* p) {
    uint64_t v = load_native<uint64_t>(p);
    return kLittle ? bswap64(v) : v;
}
inline uint16_t load_le16(const void* p) {
    uint16_t v = load_native<uint16_t>(p);
    return kLittle ? v : bswap16(v);
}
inline uint16_t load_be16(const void* p) {
    uint16_t v = load_native<uint16_t>(p);
    return kLittle ? bswap16(v) : v;
}
inline void store_le32(void* p, uint32_t v) {
    store_native<uint32_t>(p, kLittle ? v : bswap32(v));
}
inline void store_be32(void* p, uint32_t v) {
    store_native<uint32_t>(p, kLittle ? bswap32(v) : v);
}
inline void store_le64(void* p, uint64_t v) {
    store_native<uint64_t>(p, kLittle ? v : bswap64(v));
}
inline void store_be64(void* p, uint64_t v) {
    store_native<uint64_t>(p, kLittle ? bswap64(v) : v);
}
inline void store_le16(void* p, uint16_t v) {
    store_native<uint16_t>(p, kLittle ? v : bswap16(v));
}

// A 16-byte block of four little-endian words, written as two 64-bit stores. Chaining modes read
// a block back in 8-byte pieces right away, and a load that spans two smaller stores cannot take
// its data straight from them: in CBC that stall would sit on the path from one block to the next.
inline void store_le32x4(void* p, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
    store_le64(p, uint64_t{w1} << 32 | w0);
    store_le64(static_cast<uint8_t*>(p) + 8, uint64_t{w3} << 32 | w2);
}

constexpr uint32_t rotl32(uint32_t v, int n) {
    return std::rotl(v, n);
}
constexpr uint32_t rotr32(uint32_t v, int n) {
    return std::rotr(v, n);
}
constexpr uint64_t rotl64(uint64_t v, int n) {
    return std::rotl(v, n);
}
constexpr uint64_t rotr64(uint64_t v, int n) {
    return std::rotr(v, n);
}

}  // namespace bo
