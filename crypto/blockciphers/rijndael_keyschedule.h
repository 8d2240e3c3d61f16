// SPDX-License-Identifier: GPL-3.0-or-later
// The Rijndael key expansion, shared by the table code and the AES-instruction code: each
// supplies SubWord and InvMixColumns, so both build the same round keys from the same key rule.
// The expansion writes straight into the component's round-key rows and keeps no copy of the
// key or of the schedule anywhere else.
#pragma once

#include <cstdint>

namespace rijndael_detail {

// Round keys are rows of 8 words, of which words 0..3 hold the key in memory order.
using Row = uint32_t[8];
constexpr uint32_t kMaxRounds = 14;

// Rows rk[0..rounds] from `len` key bytes zero-extended to 16, 24 or 32 bytes (len <= 16 gives
// AES-128, up to 24 AES-192, above that AES-256), with the expansion of the standard over
// little-endian words. drk[0..rounds] gets the keys of the equivalent inverse cipher: a copy with
// rows 1..rounds-1 passed through InvMixColumns. Returns the round count.
//   subWord(w): the S-box on each byte of w.
//   invMixRow(row): InvMixColumns on words 0..3 of a row, in place.
template <typename SubWordFn, typename InvMixRowFn>
[[gnu::always_inline]] inline uint32_t ExpandKey(const uint8_t* key, uint32_t len, Row* rk, Row* drk, SubWordFn subWord,
                                                 InvMixRowFn invMixRow) {
    static constexpr uint8_t kRcon[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};
    const uint32_t nk = len <= 16 ? 4 : (len <= 24 ? 6 : 8);
    const uint32_t rounds = nk + 6;
    const uint32_t total = 4 * (rounds + 1);
    auto word = [rk](uint32_t i) -> uint32_t& { return rk[i / 4][i % 4]; };
    // The key words, assembled byte by byte so that the zero extension needs no work area.
    for (uint32_t i = 0; i < nk; ++i) {
        uint32_t w = 0;
        for (uint32_t b = 0; b < 4; ++b)
            if (4 * i + b < len)
                w |= uint32_t(key[4 * i + b]) << (8 * b);
        word(i) = w;
    }
    for (uint32_t i = nk; i < total; ++i) {
        uint32_t t = word(i - 1);
        if (i % nk == 0)
            t = subWord((t >> 8) | (t << 24)) ^ kRcon[i / nk - 1];
        else if (nk == 8 && i % nk == 4)
            t = subWord(t);
        word(i) = word(i - nk) ^ t;
    }
    for (uint32_t r = 0; r <= rounds; ++r)
        for (int c = 0; c < 4; ++c)
            drk[r][c] = rk[r][c];
    for (uint32_t r = 1; r < rounds; ++r)
        invMixRow(drk[r]);
    return rounds;
}

}  // namespace rijndael_detail
