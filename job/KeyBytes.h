// SPDX-License-Identifier: GPL-3.0-or-later
// A fixed-size buffer for the authenticated format's secrets (passphrase bytes, Argon2 output,
// derived keys, HMAC pads): the platform's secret buffer (locked pages, kept out of core dumps,
// wiped when it goes, never copied) under the names this format's code uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Secret.h"

class TKeyBytes {
public:
    TKeyBytes() = default;
    explicit TKeyBytes(size_t Size) : fBytes(Size) {}
    TKeyBytes(const void* Data, size_t Size) : fBytes(Data, Size) {}

    uint8_t* Data() { return fBytes.data(); }
    const uint8_t* Data() const { return fBytes.data(); }
    size_t Size() const { return fBytes.size(); }
    bool Empty() const { return fBytes.empty(); }
    bool operator==(const TKeyBytes& Other) const { return fBytes == Other.fBytes; }

private:
    TSecretBytes fBytes;
};
