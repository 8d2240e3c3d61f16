// SPDX-License-Identifier: GPL-3.0-or-later
// One buffer type for everything secret: passphrase bytes, digests, keys, key-derivation output.
//
// The bytes live in whole pages of their own, locked in memory where the system allows (so they
// are never written to swap), excluded from core dumps, and wiped when the buffer is resized,
// cleared or destroyed. A TSecretBytes can be moved but not copied, so there is exactly one copy
// of what it holds. Creating the first one also makes the process non-dumpable for the rest of
// its life (no core file, no ptrace attach by other processes of the same user).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class TSecretBytes {
public:
    TSecretBytes() noexcept = default;
    explicit TSecretBytes(size_t Size);  // Size zero bytes
    TSecretBytes(const void* Data, size_t Size);
    ~TSecretBytes();

    TSecretBytes(TSecretBytes&& Other) noexcept;
    TSecretBytes& operator=(TSecretBytes&& Other) noexcept;
    TSecretBytes(const TSecretBytes&) = delete;
    TSecretBytes& operator=(const TSecretBytes&) = delete;

    uint8_t* data() noexcept { return Data_; }
    const uint8_t* data() const noexcept { return Data_; }
    size_t size() const noexcept { return Size_; }
    bool empty() const noexcept { return Size_ == 0; }
    uint8_t& operator[](size_t i) noexcept { return Data_[i]; }
    const uint8_t& operator[](size_t i) const noexcept { return Data_[i]; }

    // The bytes as characters, for interfaces that take text (a code-page conversion).
    std::string_view view() const noexcept { return {reinterpret_cast<const char*>(Data_), Size_}; }

    // Changes the size, keeping the first min(old, new) bytes; new bytes are zero. Whatever
    // storage the old content occupied is wiped before it is released.
    void resize(size_t Size);
    // Replaces the content with a copy of Size bytes at Data.
    void assign(const void* Data, size_t Size);
    // Appends Size bytes at Data.
    void append(const void* Data, size_t Size);
    // Wipes the content and releases the storage.
    void clear() noexcept;

    // Whether the storage is locked in memory (false where the system refused; always false
    // while empty). For tests and diagnostics.
    bool locked() const noexcept { return Locked_; }

private:
    void Reserve(size_t Capacity);

    uint8_t* Data_ = nullptr;
    size_t Size_ = 0;
    size_t Capacity_ = 0;  // bytes mapped (whole pages)
    bool Locked_ = false;
};

bool operator==(const TSecretBytes& A, const TSecretBytes& B) noexcept;

// A passphrase as UTF-16 text, the way the front ends read it, kept in a TSecretBytes: one copy,
// moved but never copied, wiped when cleared or destroyed. view() hands the code units to the
// conversions (code page, NFC) without another copy.
class TSecretText {
public:
    TSecretText() noexcept = default;
    explicit TSecretText(std::u16string_view Text) : fUnits(Text.data(), Text.size() * sizeof(char16_t)) {}

    std::u16string_view view() const noexcept {
        return {reinterpret_cast<const char16_t*>(fUnits.data()), fUnits.size() / sizeof(char16_t)};
    }
    size_t size() const noexcept { return fUnits.size() / sizeof(char16_t); }
    bool empty() const noexcept { return fUnits.empty(); }
    // Replaces the content with a copy of Text.
    void assign(std::u16string_view Text) { fUnits.assign(Text.data(), Text.size() * sizeof(char16_t)); }
    TSecretText& operator=(std::u16string_view Text) {
        assign(Text);
        return *this;
    }
    // Wipes the text and releases its storage.
    void clear() noexcept { fUnits.clear(); }
    // A second copy, made on purpose (a run of many files hands one to each job).
    TSecretText Clone() const { return TSecretText(view()); }

    // Where the code units live, for tests and diagnostics.
    const void* storage() const noexcept { return fUnits.data(); }

private:
    TSecretBytes fUnits;
};

inline bool operator==(const TSecretText& A, const TSecretText& B) noexcept { return A.view() == B.view(); }

// Makes the process non-dumpable (no core file, /proc/PID/mem and ptrace closed to other
// processes of the same user). Done by the first TSecretBytes; the programs also call it at
// start, before any secret can be typed. Idempotent.
void ProtectProcessSecrets() noexcept;
