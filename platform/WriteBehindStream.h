// SPDX-License-Identifier: GPL-3.0-or-later
// A file output stream that hands each write to a background thread, so that storing one chunk
// overlaps the caller's work on the next. It holds at most one pending chunk (up to the capacity
// given); a larger write is stored directly. A failed background write is raised by the next call
// that writes, seeks or flushes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Streams.h"

class TWriteBehindStream : public TStream {
public:
    // Target must outlive this stream; it is written only by the background thread.
    TWriteBehindStream(TStream& Target, uint32_t Capacity);
    // Waits for the pending chunk; a failure at this point is lost, so callers Flush first.
    ~TWriteBehindStream() override;

    uint32_t Read(void* Buffer, uint32_t Count) override;
    uint32_t Write(const void* Buffer, uint32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override;
    void SetSize(int64_t NewSize) override;

    // Waits until everything written so far is stored; raises the background write's error.
    void Flush();

private:
    void Worker();

    TStream* fTarget;
    std::unique_ptr<uint8_t[]> fBuffer;
    uint32_t fCapacity;
    uint32_t fPending = 0;
    bool fStop = false;
    std::exception_ptr fError;
    std::mutex fLock;
    std::condition_variable fChanged;
    std::thread fThread;
};
