// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/hashes/hash.h"

#include <cstring>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/SecureWipe.h"

void TDCP_hash::UpdateStream(TStream& Stream, uint32_t Size) {
    constexpr uint32_t kBuf = 8192;
    uint8_t buffer[kBuf] = {};
    // A Size of 20000 gives two full reads and a last one of 3616 bytes.
    const uint32_t n = Size / kBuf;
    const uint32_t r = Size % kBuf;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t got = Stream.Read(buffer, kBuf);
        Update(buffer, got);
    }
    if (r > 0) {
        uint32_t got = Stream.Read(buffer, r);
        Update(buffer, got);
    }
    SecureZero(buffer, sizeof(buffer));
}

void TDCP_hash::UpdateStr(const std::string& Str) { Update(Str.data(), static_cast<uint32_t>(Str.size())); }

void TDCP_hash::UpdateUnicodeStr(const std::u16string& Str) {
    std::vector<uint8_t> bytes(Str.size() * 2);
    // Fixing the byte order keeps the digest, and any key made from it, the same on every
    // processor.
    for (size_t i = 0; i < Str.size(); ++i)
        bo::store_le16(&bytes[2 * i], Str[i]);
    Update(bytes.data(), static_cast<uint32_t>(bytes.size()));
    SecureZero(bytes.data(), bytes.size());
}
