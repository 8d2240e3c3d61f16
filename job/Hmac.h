// SPDX-License-Identifier: GPL-3.0-or-later
// HMAC (RFC 2104) and HKDF (RFC 5869) over one of our hash classes. The hash's input block is
// 64 bytes for digests up to 256 bits (SHA-1, SHA-256) and 128 bytes above (SHA-384, SHA-512):
// these are the only hashes the authenticated format and its tests key with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "crypto/hashes/hash.h"
#include "job/KeyBytes.h"

class THmac {
public:
    // Keys the MAC; the hash class must be one of those named above.
    THmac(const TDCP_hashclass& Hash, const void* Key, size_t KeySize);
    ~THmac();
    THmac(const THmac&) = delete;
    THmac& operator=(const THmac&) = delete;

    // Digest size in bytes.
    size_t Size() const { return fDigestSize; }
    // Starts a message (discarding one in progress).
    void Start();
    void Update(const void* Data, size_t Size);
    // Writes Size() bytes of tag and ends the message.
    void Finish(uint8_t* Tag);

private:
    std::unique_ptr<TDCP_hash> fHash;
    size_t fDigestSize;
    size_t fBlockSize;
    TKeyBytes fInnerPad, fOuterPad;
};

// The input block of Hash in bytes.
size_t HmacBlockSize(const TDCP_hashclass& Hash);

// HKDF-Extract then HKDF-Expand to Length bytes (at most 255 digests). An empty salt stands for
// HashLen zero bytes, as the RFC says.
TKeyBytes Hkdf(const TDCP_hashclass& Hash, const void* Ikm, size_t IkmSize, const void* Salt, size_t SaltSize,
               const void* Info, size_t InfoSize, size_t Length);
