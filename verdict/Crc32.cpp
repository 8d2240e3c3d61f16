// SPDX-License-Identifier: GPL-3.0-or-later
#include "verdict/Crc32.h"

#include <array>

namespace verdict {

namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t Crc32(const uint8_t* Data, size_t Size) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < Size; ++i)
        c = kTable[(c ^ Data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

}  // namespace verdict
