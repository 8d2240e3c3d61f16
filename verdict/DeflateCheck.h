// SPDX-License-Identifier: GPL-3.0-or-later
// Checks that bytes start a well-formed deflate stream (the compression of gzip, zip and PNG)
// by decoding it without keeping the output: block headers, Huffman code descriptions that
// must form complete codes, symbols, and back-references that must stay within what was
// already decoded. Random bytes break one of these rules within a few dozen symbols.
#pragma once

#include <cstddef>
#include <cstdint>

namespace verdict {

struct TDeflateCheck {
    bool Valid = false;        // no rule broken before the end of the stream, the bytes or the limit
    uint32_t Symbols = 0;      // literals, lengths and end-of-block codes decoded
    bool StreamEnded = false;  // the last block ended
};

constexpr uint32_t kDeflateCheckSymbols = 256;

TDeflateCheck CheckDeflate(const uint8_t* Data, size_t Size, uint32_t MaxSymbols = kDeflateCheckSymbols);

// Bits of evidence of a check that broke no rule, from the symbols it decoded. Measured on
// 5 * 10^7 random streams: 16 or more symbols pass with probability 2^-11.6, 32 with 2^-15,
// 64 with 2^-20.8, 96 with 2^-24.6, 128 with 2^-25.6 (one stream) and 160 never. The credit
// stays 4 bits or more below those rates.
double DeflateEvidenceBits(const TDeflateCheck& Check);

}  // namespace verdict
