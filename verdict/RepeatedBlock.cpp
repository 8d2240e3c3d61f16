// SPDX-License-Identifier: GPL-3.0-or-later
#include "verdict/RepeatedBlock.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kMinRepeats = 4;

// The shortest period of Block (its length when it has none shorter).
size_t ShortestPeriod(const uint8_t* Block, size_t Length) {
    for (size_t p = 1; p < Length; ++p) {
        if (Length % p != 0)
            continue;
        if (std::memcmp(Block, Block + p, Length - p) == 0)
            return p;
    }
    return Length;
}

bool RepeatsWithPeriod(const uint8_t* Data, size_t Size, size_t Period) {
    // The first two blocks may differ: block 0 is the IV's, and when a file is read with a
    // cipher whose header is shorter than the one it was made with, block 1 follows random
    // header bytes. The bytes past the last whole block are the stream-style tail's.
    constexpr size_t kLeading = 2;
    const size_t blocks = Size / Period;
    if (blocks < kLeading + kMinRepeats)
        return false;
    const uint8_t* block = Data + kLeading * Period;
    for (size_t b = kLeading + 1; b < blocks; ++b)
        if (std::memcmp(block, Data + b * Period, Period) != 0)
            return false;
    // Zeros, one colour, "ababab": runs that real files hold have shorter periods. A random block
    // has a shorter one with odds of 2^-32 at most. (Whether the block reads as text says
    // nothing: one random block in 2000 of 8 bytes does, and one pair in 15 of a damaged file's
    // would then pass for real.)
    return ShortestPeriod(block, Period) == Period;
}

}  // namespace

bool IsRepeatedRandomBlock(const void* Head, size_t Size) {
    const auto* data = static_cast<const uint8_t*>(Head);
    return RepeatsWithPeriod(data, Size, 8) || RepeatsWithPeriod(data, Size, 16);
}

std::string ConstantBodyDescription(const void* Body, size_t Size) {
    const auto* data = static_cast<const uint8_t*>(Body);
    if (Size < 64)
        return {};
    for (size_t i = 1; i < Size; ++i)
        if (data[i] != data[0])
            return {};
    if (data[0] == 0)
        return "all zero bytes";
    char text[40];
    std::snprintf(text, sizeof(text), "the byte 0x%02X repeated", data[0]);
    return text;
}
