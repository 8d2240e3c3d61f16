// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/blockciphers/tea.h"

#include <cstring>
#include <memory>

#include "crypto/selftest.h"
#include "platform/ByteOrder.h"
#include "platform/SecureWipe.h"

namespace {

constexpr uint32_t kDelta = 0x9E3779B9;
constexpr int kCycles = 32;

}  // namespace

void TDCP_tea::Burn() {
    SecureZero(KeyData, sizeof(KeyData));
    TDCP_blockcipher64::Burn();
}

// Size is in bits and must not exceed 128, the room in the local buffer. With 40, five bytes are
// copied: k0 takes the first four, k1 has the fifth as its top byte, and k2 and k3 are zero.
void TDCP_tea::ScheduleKey(const void* Key, uint32_t Size) {
    uint8_t key[16] = {};
    std::memcpy(key, Key, Size / 8);
    for (int i = 0; i < 4; ++i)
        KeyData[i] = bo::load_be32(key + 4 * i);
    SecureZero(key, sizeof(key));
}

namespace {

// W blocks side by side: every cycle runs for each block before the next cycle, so the
// processor overlaps the blocks' chains. One block is the case of a single call.
template <int W, bool Decrypt>
inline void CryptLanes(const uint32_t* k, const uint8_t* in, uint8_t* out) {
    uint32_t y[W], z[W];
#pragma GCC unroll 8
    // Every lane is loaded before any is stored, so in and out may be the same buffer.
    for (int j = 0; j < W; ++j) {
        y[j] = bo::load_be32(in + 8 * j);
        z[j] = bo::load_be32(in + 8 * j + 4);
    }
    const uint32_t k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3];
    if constexpr (!Decrypt) {
        uint32_t sum = 0;
        for (int n = 0; n < kCycles; ++n) {
            sum += kDelta;
#pragma GCC unroll 8
            for (int j = 0; j < W; ++j)
                y[j] += (z[j] << 4) + (k0 ^ z[j]) + (sum ^ (z[j] >> 5)) + k1;
#pragma GCC unroll 8
            // Uses the y just updated, so a block's two halves cannot trade places.
            for (int j = 0; j < W; ++j)
                z[j] += (y[j] << 4) + (k2 ^ y[j]) + (sum ^ (y[j] >> 5)) + k3;
        }
    } else {
        uint32_t sum = kDelta * kCycles;  // C6EF3720, wrapped
        for (int n = 0; n < kCycles; ++n) {
#pragma GCC unroll 8
            // Encryption changed z last, so z is undone first, while y still holds the value mixed
            // into it.
            for (int j = 0; j < W; ++j)
                z[j] -= (y[j] << 4) + (k2 ^ y[j]) + (sum ^ (y[j] >> 5)) + k3;
#pragma GCC unroll 8
            for (int j = 0; j < W; ++j)
                y[j] -= (z[j] << 4) + (k0 ^ z[j]) + (sum ^ (z[j] >> 5)) + k1;
            // Lowered after both halves because encryption raises it before them; the last cycle
            // here runs with sum equal to kDelta, like encryption's first.
            sum -= kDelta;
        }
    }
#pragma GCC unroll 8
    for (int j = 0; j < W; ++j) {
        bo::store_be32(out + 8 * j, y[j]);
        bo::store_be32(out + 8 * j + 4, z[j]);
    }
}

// How many blocks go side by side.
constexpr int kLanes = 4;

// Count blocks, kLanes at a time, then one at a time.
template <bool Decrypt>
void CryptBlocks(const uint32_t* k, const uint8_t* in, uint8_t* out, uint32_t count) {
    // A count of 7 makes one pass of four and leaves three for the loop below; zero enters
    // neither.
    for (; count >= kLanes; count -= kLanes, in += 8 * kLanes, out += 8 * kLanes)
        CryptLanes<kLanes, Decrypt>(k, in, out);
    for (; count != 0; --count, in += 8, out += 8)
        CryptLanes<1, Decrypt>(k, in, out);
}

}  // namespace

void TDCP_tea::EncryptECB(const void* Indata, void* Outdata) {
    RequireInitialized();
    CryptLanes<1, false>(KeyData, static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata));
}

void TDCP_tea::DecryptECB(const void* Indata, void* Outdata) {
    RequireInitialized();
    CryptLanes<1, true>(KeyData, static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata));
}

void TDCP_tea::EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count) {
    RequireInitialized();
    CryptBlocks<false>(KeyData, static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata), Count);
}

void TDCP_tea::DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count) {
    RequireInitialized();
    CryptBlocks<true>(KeyData, static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata), Count);
}

bool TDCP_tea::SelfTest() {
    // No known answer: the block must change under encryption and come back under decryption.
    static const uint8_t kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                     0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    static const uint8_t kPlain[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    // The null stands where an expected ciphertext would go; 128 is the key size in bits.
    return CipherSelfTest<TDCP_tea>({{kKey, 128, kPlain, nullptr}});
}
