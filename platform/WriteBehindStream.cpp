// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WriteBehindStream.h"

#include <cstring>

#include "platform/SecureWipe.h"

TWriteBehindStream::TWriteBehindStream(TStream& Target, uint32_t Capacity)
    : fTarget(&Target), fBuffer(new uint8_t[Capacity]), fCapacity(Capacity) {
    fThread = std::thread([this] { Worker(); });
}

TWriteBehindStream::~TWriteBehindStream() {
    {
        std::unique_lock<std::mutex> lock(fLock);
        fChanged.wait(lock, [&] { return fPending == 0; });
        fStop = true;
    }
    fChanged.notify_all();
    // Joined before the wipe, so that the worker is finished with the buffer.
    fThread.join();
    // The buffer held file data (plaintext when decrypting).
    SecureZero(fBuffer.get(), fCapacity);
}

void TWriteBehindStream::Worker() {
    std::unique_lock<std::mutex> lock(fLock);
    for (;;) {
        fChanged.wait(lock, [&] { return fStop || fPending > 0; });
        if (fPending == 0)
            return;
        const uint32_t n = fPending;
        // Storing runs unlocked; the buffer stays unchanged because Write waits for fPending to
        // reach zero.
        lock.unlock();
        std::exception_ptr error;
        try {
            fTarget->WriteBuffer(fBuffer.get(), n);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (error && !fError)
            fError = error;
        // Cleared even after a failure, or everyone waiting for zero would hang.
        fPending = 0;
        fChanged.notify_all();
    }
}

void TWriteBehindStream::Flush() {
    std::unique_lock<std::mutex> lock(fLock);
    fChanged.wait(lock, [&] { return fPending == 0; });
    if (fError) {
        std::exception_ptr e = fError;
        // Forgotten once taken, so one failure is raised once.
        fError = nullptr;
        std::rethrow_exception(e);
    }
}

uint32_t TWriteBehindStream::Write(const void* Buffer, uint32_t Count) {
    Flush();
    // With a capacity of 100, a write of 150 is stored on the calling thread; the Flush before it
    // keeps the order.
    if (Count > fCapacity) {
        fTarget->WriteBuffer(Buffer, Count);
        return Count;
    }
    {
        std::lock_guard<std::mutex> lock(fLock);
        std::memcpy(fBuffer.get(), Buffer, Count);
        // A Count of zero leaves nothing pending, and the worker goes back to sleep.
        fPending = Count;
    }
    fChanged.notify_all();
    return Count;
}

uint32_t TWriteBehindStream::Read(void* Buffer, uint32_t Count) {
    // The pending chunk still has to move the target's position, so it is stored before reading.
    Flush();
    return fTarget->Read(Buffer, Count);
}

int64_t TWriteBehindStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    Flush();
    return fTarget->Seek(Offset, Origin);
}

int64_t TWriteBehindStream::GetSize() {
    Flush();
    return fTarget->GetSize();
}

void TWriteBehindStream::SetSize(int64_t NewSize) {
    Flush();
    fTarget->SetSize(NewSize);
}
