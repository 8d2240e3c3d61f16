// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Random.h"

#include <cerrno>
#include <mutex>
#include <sys/random.h>

#include "platform/Exception.h"

namespace {

std::mutex gSourceLock;
RandomSource gTestSource;

void FromKernel(void* Buffer, size_t Count) {
    auto* p = static_cast<unsigned char*>(Buffer);
    while (Count > 0) {
        ssize_t n = ::getrandom(p, Count, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Exception("The system's random source failed");
        }
        // getrandom may deliver fewer bytes than asked, so the loop moves on and asks for the
        // rest.
        p += n;
        Count -= static_cast<size_t>(n);
    }
}

}  // namespace

void SecureRandomBytes(void* Buffer, size_t Count) {
    // The source is called through a copy, after the lock is released, so a slow source does not
    // block other threads and one that replaces itself does not deadlock.
    RandomSource source;
    {
        std::lock_guard<std::mutex> lock(gSourceLock);
        source = gTestSource;
    }
    if (source)
        source(Buffer, Count);
    else
        FromKernel(Buffer, Count);
}

void SetRandomSourceForTesting(RandomSource source) {
    std::lock_guard<std::mutex> lock(gSourceLock);
    gTestSource = std::move(source);
}
