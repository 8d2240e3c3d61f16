// SPDX-License-Identifier: GPL-3.0-or-later
// A fixed-size buffer for secrets (passphrase bytes, Argon2 output, derived keys): wiped when it
// goes, never copied. Kept small on purpose so that it can give way to the platform's locked
// secret buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/SecureWipe.h"

class TKeyBytes {
public:
    TKeyBytes() = default;
    explicit TKeyBytes(size_t Size) : fData(Size ? new uint8_t[Size]() : nullptr), fSize(Size) {}
    TKeyBytes(const void* Data, size_t Size) : TKeyBytes(Size) {
        if (Size)
            std::memcpy(fData.get(), Data, Size);
    }
    ~TKeyBytes() { Wipe(); }
    TKeyBytes(TKeyBytes&& Other) noexcept : fData(std::move(Other.fData)), fSize(Other.fSize) { Other.fSize = 0; }
    TKeyBytes& operator=(TKeyBytes&& Other) noexcept {
        if (this != &Other) {
            Wipe();
            fData = std::move(Other.fData);
            fSize = Other.fSize;
            Other.fSize = 0;
        }
        return *this;
    }
    TKeyBytes(const TKeyBytes&) = delete;
    TKeyBytes& operator=(const TKeyBytes&) = delete;

    uint8_t* Data() { return fData.get(); }
    const uint8_t* Data() const { return fData.get(); }
    size_t Size() const { return fSize; }
    bool Empty() const { return fSize == 0; }
    bool operator==(const TKeyBytes& Other) const {
        return fSize == Other.fSize && (fSize == 0 || std::memcmp(fData.get(), Other.fData.get(), fSize) == 0);
    }

private:
    void Wipe() {
        SecureZero(fData.get(), fSize);
        fData.reset();
        fSize = 0;
    }

    std::unique_ptr<uint8_t[]> fData;
    size_t fSize = 0;
};
