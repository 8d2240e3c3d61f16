// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Secret.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

#include "platform/SecureWipe.h"

namespace {

size_t PageSize() noexcept {
    static const size_t page = [] {
        const long n = sysconf(_SC_PAGESIZE);
        return n > 0 ? static_cast<size_t>(n) : size_t{4096};
    }();
    return page;
}

size_t RoundToPages(size_t n) noexcept {
    const size_t page = PageSize();
    return (n + page - 1) / page * page;
}

}  // namespace

void ProtectProcessSecrets() noexcept {
    static std::atomic<bool> done{false};
    if (done.exchange(true, std::memory_order_acq_rel))
        return;
    // Fails only on kernels without it; nothing better can be done then.
    (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

TSecretBytes::TSecretBytes(size_t Size) { resize(Size); }

TSecretBytes::TSecretBytes(const void* Data, size_t Size) { assign(Data, Size); }

TSecretBytes::~TSecretBytes() { clear(); }

TSecretBytes::TSecretBytes(TSecretBytes&& Other) noexcept
    : Data_(std::exchange(Other.Data_, nullptr)),
      Size_(std::exchange(Other.Size_, 0)),
      Capacity_(std::exchange(Other.Capacity_, 0)),
      Locked_(std::exchange(Other.Locked_, false)) {}

TSecretBytes& TSecretBytes::operator=(TSecretBytes&& Other) noexcept {
    if (this != &Other) {
        clear();
        Data_ = std::exchange(Other.Data_, nullptr);
        Size_ = std::exchange(Other.Size_, 0);
        Capacity_ = std::exchange(Other.Capacity_, 0);
        Locked_ = std::exchange(Other.Locked_, false);
    }
    return *this;
}

void TSecretBytes::Reserve(size_t Capacity) {
    if (Capacity <= Capacity_)
        return;
    ProtectProcessSecrets();
    const size_t bytes = RoundToPages(Capacity);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    // Best effort: RLIMIT_MEMLOCK may be small, and a secret that cannot be locked is still kept.
    (void)madvise(p, bytes, MADV_DONTDUMP);
    const bool locked = mlock(p, bytes) == 0;
    uint8_t* fresh = static_cast<uint8_t*>(p);
    if (Size_ != 0)
        std::memcpy(fresh, Data_, Size_);
    const size_t size = Size_;
    clear();
    Data_ = fresh;
    Size_ = size;
    Capacity_ = bytes;
    Locked_ = locked;
}

void TSecretBytes::resize(size_t Size) {
    if (Size > Capacity_)
        Reserve(Size);
    if (Size < Size_)
        SecureZero(Data_ + Size, Size_ - Size);
    // Bytes past Size_ are zero: fresh pages are, and shrinking wipes.
    Size_ = Size;
}

void TSecretBytes::assign(const void* Data, size_t Size) {
    if (Size > Capacity_) {
        clear();
        Reserve(Size);
    } else if (Size_ != 0) {
        SecureZero(Data_, Size_);
    }
    if (Size != 0)
        std::memcpy(Data_, Data, Size);
    Size_ = Size;
}

void TSecretBytes::append(const void* Data, size_t Size) {
    if (Size == 0)
        return;
    if (Size_ + Size > Capacity_) {
        // Data may point into this buffer: copy it through the new storage, not the old.
        const size_t old = Size_;
        const uint8_t* source = static_cast<const uint8_t*>(Data);
        const bool inside = Data_ != nullptr && source >= Data_ && source < Data_ + Capacity_;
        const size_t offset = inside ? static_cast<size_t>(source - Data_) : 0;
        Reserve(std::max(Size_ + Size, 2 * Capacity_));
        if (inside)
            source = Data_ + offset;
        std::memmove(Data_ + old, source, Size);
    } else {
        std::memmove(Data_ + Size_, Data, Size);
    }
    Size_ += Size;
}

void TSecretBytes::clear() noexcept {
    if (Data_ == nullptr)
        return;
    SecureZero(Data_, Capacity_);
    if (Locked_)
        (void)munlock(Data_, Capacity_);
    (void)munmap(Data_, Capacity_);
    Data_ = nullptr;
    Size_ = 0;
    Capacity_ = 0;
    Locked_ = false;
}

bool operator==(const TSecretBytes& A, const TSecretBytes& B) noexcept {
    if (A.size() != B.size())
        return false;
    // No early exit: the time taken says nothing about where the first difference is.
    uint8_t diff = 0;
    for (size_t i = 0; i < A.size(); ++i)
        diff |= static_cast<uint8_t>(A[i] ^ B[i]);
    return diff == 0;
}
