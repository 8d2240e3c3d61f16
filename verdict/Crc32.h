// SPDX-License-Identifier: GPL-3.0-or-later
// CRC-32 (the reflected 0xEDB88320 polynomial of zip, gzip, PNG, xz and 7-Zip).
#pragma once

#include <cstddef>
#include <cstdint>

namespace verdict {

uint32_t Crc32(const uint8_t* Data, size_t Size);

}  // namespace verdict
