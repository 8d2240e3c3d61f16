// SPDX-License-Identifier: GPL-3.0-or-later
// Four 8-to-32-bit S-boxes held as byte tables, for the CAST-128 and Blowfish code that looks up
// 64 blocks at once with byte permutations (bytelanes.h): each S-box as four tables of 256 bytes,
// one per byte of its words.
#pragma once

#include <cstdint>

// t[s][k][i] is byte k (0 = least significant) of word i of S-box s.
struct alignas(64) TByteSlicedSBoxes {
    uint8_t t[4][4][256];
};

inline void SliceSBoxes(const uint32_t (*sbox)[256], TByteSlicedSBoxes& out) {
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 256; ++i)
                out.t[s][k][i] = static_cast<uint8_t>(sbox[s][i] >> (8 * k));
}
