// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/Pipeline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <functional>

#include "crypto/cipher/blockcipher.h"
#include "platform/SecureWipe.h"
#include "platform/WorkerThread.h"

namespace {

// Block ciphers: a unit of 1 MiB (a whole number of blocks for every block size, and a divisor of
// the chunk) in a ring of four, read and written 256 KiB at a time. Measured on the benchmark
// files: larger units gain nothing, and the ring stays far below the memory target.
constexpr uint32_t kBlockUnit = 1u << 20;
constexpr uint32_t kBlockRing = 4u << 20;
constexpr uint32_t kPiece = 256u << 10;
// Below this a unit is decrypted on one core: handing half of it over costs more than it saves.
constexpr uint32_t kMinSplit = 64u << 10;

// How long a wait for the other threads lasts before the cancel flag is looked at again.
constexpr auto kCancelPoll = std::chrono::milliseconds(50);

// The ring's memory. It holds plaintext, so what was used is wiped when it goes.
class TRing {
public:
    explicit TRing(uint32_t capacity)
        : fSize((capacity + 63) & ~63u), fData(static_cast<uint8_t*>(std::aligned_alloc(64, fSize))) {
        if (!fData)
            throw std::bad_alloc();
    }
    ~TRing() {
        SecureZero(fData, fUsed);
        std::free(fData);
    }
    TRing(const TRing&) = delete;
    TRing& operator=(const TRing&) = delete;

    uint8_t* At(int64_t streamPos, uint32_t capacity) { return fData + streamPos % capacity; }
    void Touched(int64_t bytes) { fUsed = static_cast<size_t>(std::min<int64_t>(bytes, fSize)); }

private:
    size_t fSize;
    uint8_t* fData;
    size_t fUsed = 0;
};

class TPipeline {
public:
    TPipeline(TDCP_cipher& cipher, TDCP_cipher* twin, bool encrypting, TStream& in, TStream& out, int64_t size,
              const TPipelineShape& shape, const TPipelineHooks& hooks)
        : fCipher(cipher),
          fTwin(twin && !encrypting && CanSplitDecryption(cipher) ? static_cast<TDCP_blockcipher*>(twin) : nullptr),
          fEncrypting(encrypting),
          fIn(in),
          fOut(out),
          fSizeKnown(size >= 0),
          fSize(size >= 0 ? size : std::numeric_limits<int64_t>::max()),
          fThreaded(size < 0 || size > shape.Unit),
          fUnit(shape.Unit),
          fCapacity(fThreaded ? shape.Capacity : static_cast<uint32_t>(size)),
          fPiece(shape.Piece),
          fMinSplit(shape.MinSplit),
          fHooks(hooks),
          fRing(fCapacity) {}

    int64_t Run();

private:
    void ReadLoop();
    void WriteLoop();
    void Transform(uint8_t* p, uint32_t n);
    void Stop(std::unique_lock<std::mutex>& lock);
    void Fail(std::exception_ptr error);
    // Has the pipeline been told to stop, by a failure or by a cancel?
    bool Stopping() const { return fAbort.load() || fCipher.CancelByCallingThread(); }

    TDCP_cipher& fCipher;
    TDCP_blockcipher* fTwin;
    const bool fEncrypting;
    TStream& fIn;
    TStream& fOut;
    const bool fSizeKnown;
    const int64_t fSize;  // the largest int64_t when not known
    const bool fThreaded;
    const uint32_t fUnit;
    const uint32_t fCapacity;
    const uint32_t fPiece;
    const uint32_t fMinSplit;
    const TPipelineHooks& fHooks;
    TRing fRing;

    // Stream offsets: everything below fRead is in the ring, below fDone transformed, below
    // fWritten stored. fWritten <= fDone <= fRead <= fWritten + fCapacity.
    std::mutex fLock;
    std::condition_variable fChanged;
    int64_t fRead = 0;
    int64_t fDone = 0;
    int64_t fWritten = 0;
    bool fInputEnded = false;
    bool fStop = false;
    std::atomic<bool> fAbort{false};  // fStop, readable without the lock
    std::exception_ptr fError;

    std::unique_ptr<TWorkerThread> fReader, fWriter, fHelper;
};

void TPipeline::Fail(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(fLock);
    if (!fError)
        fError = error;
    fStop = true;
    fAbort = true;
    fChanged.notify_all();
}

void TPipeline::ReadLoop() {
    try {
        std::unique_lock<std::mutex> lock(fLock);
        while (fRead < fSize) {
            fChanged.wait(lock, [&] { return fStop || fRead - fWritten < fCapacity; });
            if (fStop)
                return;
            const int64_t pos = fRead;
            const uint32_t free = static_cast<uint32_t>(fCapacity - (fRead - fWritten));
            lock.unlock();
            const uint32_t want =
                static_cast<uint32_t>(std::min<int64_t>({fPiece, free, fCapacity - pos % fCapacity, fSize - pos}));
            const uint32_t got = ReadFully(fIn, fRing.At(pos, fCapacity), want, [this] { return Stopping(); });
            lock.lock();
            fRead += got;
            fChanged.notify_all();
            if (got < want) {
                // A short read is the end of the input only when no stop was asked for: a
                // producer killed by the same Ctrl-C ends its pipe too.
                if (Stopping())
                    return;
                break;
            }
        }
        fInputEnded = true;
        fChanged.notify_all();
    } catch (...) {
        Fail(std::current_exception());
    }
}

void TPipeline::WriteLoop() {
    try {
        std::unique_lock<std::mutex> lock(fLock);
        for (;;) {
            fChanged.wait(lock, [&] { return fStop || fWritten < fDone; });
            if (fStop)
                return;
            const int64_t pos = fWritten;
            const uint32_t n =
                static_cast<uint32_t>(std::min<int64_t>({fPiece, fDone - pos, fCapacity - pos % fCapacity}));
            lock.unlock();
            fOut.WriteBuffer(fRing.At(pos, fCapacity), n);
            lock.lock();
            fWritten += n;
            fChanged.notify_all();
        }
    } catch (...) {
        Fail(std::current_exception());
    }
}

void TPipeline::Transform(uint8_t* p, uint32_t n) {
    if (fEncrypting) {
        fCipher.Encrypt(p, p, n);
        return;
    }
    if (!fHelper || n < fMinSplit || n < 2 * 16) {
        fCipher.Decrypt(p, p, n);
        return;
    }
    // The twin decrypts the first half from the current chaining value; this thread the second
    // half from the ciphertext block before it. Decrypting a copy of that block once leaves it as
    // this instance's chaining value in both modes that can be split.
    auto& block = static_cast<TDCP_blockcipher&>(fCipher);
    const uint32_t blockBytes = static_cast<uint32_t>(block.BlockSize() / 8);
    const uint32_t first = n / blockBytes / 2 * blockBytes;
    alignas(16) uint8_t chain[16], boundary[16], scratch[16];
    block.GetIV(chain);
    std::memcpy(boundary, p + first - blockBytes, blockBytes);
    TDCP_blockcipher& twin = *fTwin;
    fHelper->Post([&twin, &chain, p, first] {
        twin.SetIV(chain);
        twin.Decrypt(p, p, first);
    });
    try {
        block.Decrypt(boundary, scratch, blockBytes);
        block.Decrypt(p + first, p + first, n - first);
    } catch (...) {
        try {
            fHelper->Wait();
        } catch (...) {
        }
        SecureZero(scratch, sizeof(scratch));
        throw;
    }
    // scratch is one block of decryption output (the plaintext XOR a known block).
    SecureZero(scratch, sizeof(scratch));
    fHelper->Wait();
}

void TPipeline::Stop(std::unique_lock<std::mutex>& lock) {
    fStop = true;
    fAbort = true;
    fChanged.notify_all();
    lock.unlock();
    // Waiting here also means no thread still uses the ring or the streams once Run returns.
    for (auto* worker : {fReader.get(), fWriter.get()}) {
        if (worker) {
            try {
                worker->Wait();
            } catch (...) {
            }
        }
    }
}

int64_t TPipeline::Run() {
    if (fTwin && fSize >= fMinSplit)
        fHelper = std::make_unique<TWorkerThread>();
    if (fThreaded) {
        fReader = std::make_unique<TWorkerThread>();
        fWriter = std::make_unique<TWorkerThread>();
        fReader->Post([this] { ReadLoop(); });
        fWriter->Post([this] { WriteLoop(); });
    }
    // The engine's chunk: the whole data when shorter than one chunk (an input of unknown size is
    // cut as a file of the same length would be: full chunks, then the rest).
    const int64_t chunk = std::min<int64_t>(fSize, kStreamChunkSize);
    const int64_t fullChunks = fSize / chunk;
    const auto stop = [this] { return Stopping(); };

    int64_t pos = 0;
    bool cancelled = false;
    try {
        while (pos < fSize) {
            int64_t end = std::min({pos + fUnit, (pos / chunk + 1) * chunk, fSize});
            if (fThreaded) {
                std::unique_lock<std::mutex> lock(fLock);
                while (!fChanged.wait_for(lock, kCancelPoll, [&] { return fError || fRead >= end || fInputEnded; }))
                    if (fCipher.CancelByCallingThread())
                        break;
                if (fError)
                    break;
                if (fCipher.CancelByCallingThread()) {
                    cancelled = true;
                    break;
                }
                end = std::min(end, fRead);
            } else {
                end = pos + ReadFully(fIn, fRing.At(pos, fCapacity), static_cast<uint32_t>(end - pos), stop);
                fRing.Touched(end);
                if (fCipher.CancelByCallingThread()) {
                    cancelled = true;
                    break;
                }
            }
            if (end == pos)
                break;  // the input ended
            uint8_t* p = fRing.At(pos, fCapacity);
            Transform(p, static_cast<uint32_t>(end - pos));
            if (pos == 0 && fHooks.OnFirstUnit)
                fHooks.OnFirstUnit(p, static_cast<uint32_t>(end - pos));
            if (fThreaded) {
                std::lock_guard<std::mutex> lock(fLock);
                fDone = end;
                fChanged.notify_all();
            } else {
                fOut.WriteBuffer(p, static_cast<uint32_t>(end - pos));
            }
            pos = end;
            if (fCipher.CancelByCallingThread()) {
                cancelled = true;
                break;
            }
            if (pos % chunk == 0) {
                if (!fSizeKnown) {
                    if (fHooks.OnBytesDone)
                        fHooks.OnBytesDone(pos);
                } else if (pos / chunk <= fullChunks && fCipher.OnProgressEvent()) {
                    fCipher.OnProgressEvent()(&fCipher, StreamProgress(pos / chunk, fullChunks));
                }
            }
        }
    } catch (...) {
        if (fThreaded) {
            std::unique_lock<std::mutex> lock(fLock);
            fRing.Touched(fRead);
            Stop(lock);
        }
        throw;
    }
    int64_t written = pos;
    if (fThreaded) {
        std::unique_lock<std::mutex> lock(fLock);
        fChanged.wait(lock, [&] { return fError || fWritten == fDone; });
        fRing.Touched(fRead);
        std::exception_ptr error = fError;
        written = fWritten;
        Stop(lock);
        if (error)
            std::rethrow_exception(error);
    }
    if (!fSizeKnown && pos % chunk != 0 && !cancelled && fHooks.OnBytesDone)
        fHooks.OnBytesDone(pos);
    return written;
}

// Two units per core and four more: a core that the system takes away for a while holds up the
// reuse of its unit's slot, and the others go on decrypting into the spare slots meanwhile. At
// most kMaxPoolSlots, so that memory stays bounded on machines with many cores (more cores than
// that then share the slots).
constexpr size_t kMaxPoolSlots = 24;
uint32_t SlotsFor(const TPipelineShape& shape, size_t cores) {
    const size_t ring = shape.Capacity / shape.Unit;
    return static_cast<uint32_t>(std::max(ring, std::min(2 * cores + 4, std::max(ring, kMaxPoolSlots))));
}

// Decryption on many cores. A unit's decryption needs only its own ciphertext and the ciphertext
// block before it, so the reader keeps a copy of each unit's last block as it arrives and any
// worker can decrypt any unit that has been read, with an instance of its own set to that block.
// Workers take units in order and finish them in any order; the stream offset below which every
// unit is finished moves on as they do. A regular output file is written by the workers
// themselves at each unit's offset (pwrite), so that writing runs on as many cores as decrypting;
// any other output is written in order by one writing thread. Progress and cancel are handled on
// the calling thread at each chunk boundary, as the engine does.
class TPoolDecryption {
public:
    TPoolDecryption(std::vector<TDCP_blockcipher*> ciphers, TStream& in, TStream& out, int64_t size,
                    const TPipelineShape& shape, const TPipelineHooks& hooks)
        : fCiphers(std::move(ciphers)),
          fHooks(hooks),
          fBlockBytes(static_cast<uint32_t>(fCiphers[0]->BlockSize() / 8)),
          fIn(in),
          fOut(out),
          fSize(size),
          fUnit(shape.Unit),
          fPiece(shape.Piece),
          fSlots(SlotsFor(shape, fCiphers.size())),
          fRing(fSlots * fUnit),
          fChain((fSlots + 1) * 16),
          fFinished(fSlots, false),
          fHeadChecked(!hooks.OnFirstUnit) {
        if (auto* file = dynamic_cast<TFileStream*>(&out)) {
            struct stat st{};
            // A descriptor opened for appending would put every positioned write at the end.
            const int flags = ::fcntl(file->Handle(), F_GETFL);
            if (::fstat(file->Handle(), &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && !(flags & O_APPEND)) {
                fFd = file->Handle();
                fBase = file->Position();
            }
        }
    }
    ~TPoolDecryption() { SecureZero(fChain.data(), fChain.size()); }

    int64_t Run();

private:
    uint8_t* Slot(int64_t unit) { return fRing.At(unit % fSlots * fUnit, fSlots * fUnit); }
    // One entry more than slots: the entry for unit u + 1 is written when unit u arrives, which
    // needs unit u - fSlots stored, so unit u + 1 - (fSlots + 1) has taken its entry already.
    uint8_t* Chain(int64_t unit) { return fChain.data() + unit % (fSlots + 1) * 16; }
    int64_t UnitStart(int64_t unit) const { return unit * fUnit; }
    void ReadLoop();
    void WorkLoop(TDCP_blockcipher& cipher);
    void WriteLoop();
    void Fail(std::exception_ptr error);
    void PositionedWrite(const uint8_t* p, uint32_t n, int64_t offset);
    // Has the pool been told to stop, by a failure or by a cancel?
    bool Stopping() const { return fAbort.load() || fCiphers[0]->CancelByCallingThread(); }

    std::vector<TDCP_blockcipher*> fCiphers;
    const TPipelineHooks& fHooks;
    const uint32_t fBlockBytes;
    TStream& fIn;
    TStream& fOut;
    const int64_t fSize;
    const uint32_t fUnit;
    const uint32_t fPiece;
    const uint32_t fSlots;
    TRing fRing;
    std::vector<uint8_t> fChain;  // per unit in flight: the ciphertext block before it
    int fFd = -1;                 // a regular output file the workers write at offsets, or -1
    int64_t fBase = 0;

    // Stream offsets and units: below fRead is in the ring; units below fClaimed are taken by a
    // worker; below fDone every unit is finished (and, with pwrite, stored); below fWritten stored
    // by the writing thread. A slot is free again once its unit is stored.
    std::mutex fLock;
    std::condition_variable fChanged;
    int64_t fRead = 0;
    int64_t fClaimed = 0;
    int64_t fDone = 0;
    int64_t fWritten = 0;
    int64_t fReleased = 0;  // the writing thread stores nothing past this chunk boundary yet
    std::vector<bool> fFinished;
    bool fInputEnded = false;
    // Until the first unit has been judged (TPipelineHooks::OnFirstUnit), no worker writes.
    bool fHeadChecked;
    bool fStop = false;
    std::atomic<bool> fAbort{false};  // fStop, readable without the lock
    std::exception_ptr fError;
};

void TPoolDecryption::Fail(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(fLock);
    if (!fError)
        fError = error;
    fStop = true;
    fAbort = true;
    fChanged.notify_all();
}

void TPoolDecryption::ReadLoop() {
    try {
        std::unique_lock<std::mutex> lock(fLock);
        while (fRead < fSize) {
            const int64_t unit = fRead / fUnit;
            // The unit's slot is free once the unit it held last is stored.
            fChanged.wait(lock, [&] { return fStop || unit < (fFd >= 0 ? fDone : fWritten) / fUnit + fSlots; });
            if (fStop)
                return;
            const int64_t pos = fRead;
            lock.unlock();
            const int64_t unitEnd = std::min(UnitStart(unit) + fUnit, fSize);
            const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(fPiece, unitEnd - pos));
            uint8_t* p = Slot(unit) + (pos - UnitStart(unit));
            const uint32_t got = ReadFully(fIn, p, want, [this] { return Stopping(); });
            // The block before the next unit, copied before any worker may decrypt it in place.
            if (pos + got == unitEnd && unitEnd < fSize && unitEnd - UnitStart(unit) >= fBlockBytes)
                std::memcpy(Chain(unit + 1), Slot(unit) + (unitEnd - UnitStart(unit) - fBlockBytes), fBlockBytes);
            lock.lock();
            fRead += got;
            fChanged.notify_all();
            if (got < want) {
                if (Stopping())
                    return;  // a stop, not the end of the input
                break;
            }
        }
        fInputEnded = true;
        fChanged.notify_all();
    } catch (...) {
        Fail(std::current_exception());
    }
}

void TPoolDecryption::PositionedWrite(const uint8_t* p, uint32_t n, int64_t offset) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fFd, p, n, static_cast<off_t>(offset));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            throw EWriteError("Cannot write file: " + std::string(std::strerror(w < 0 ? errno : ENOSPC)),
                              w < 0 ? errno : ENOSPC);
        p += w;
        n -= static_cast<uint32_t>(w);
        offset += w;
    }
}

void TPoolDecryption::WorkLoop(TDCP_blockcipher& cipher) {
    try {
        std::unique_lock<std::mutex> lock(fLock);
        for (;;) {
            // The next unit, once it has been read whole (or the input ended inside it).
            fChanged.wait(lock, [&] {
                return fStop || fInputEnded || UnitStart(fClaimed) >= fSize ||
                       fRead >= std::min(UnitStart(fClaimed) + fUnit, fSize);
            });
            // Nothing left: the data is all taken, or the input ended before this unit; after a
            // cancel no unit is started.
            if (fStop || UnitStart(fClaimed) >= std::min(fSize, fRead) || fCiphers[0]->CancelByCallingThread())
                return;
            const int64_t unit = fClaimed++;
            const int64_t start = UnitStart(unit);
            const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(start + fUnit, fRead) - start);
            lock.unlock();
            uint8_t* p = Slot(unit);
            cipher.SetIV(Chain(unit));
            cipher.Decrypt(p, p, n);
            if (unit == 0 && fHooks.OnFirstUnit) {
                fHooks.OnFirstUnit(p, n);
                std::lock_guard<std::mutex> guard(fLock);
                fHeadChecked = true;
                fChanged.notify_all();
            }
            if (fFd >= 0) {
                {
                    std::unique_lock<std::mutex> gate(fLock);
                    fChanged.wait(gate, [&] { return fStop || fHeadChecked; });
                    if (fStop)
                        return;
                }
                PositionedWrite(p, n, fBase + start);
            }
            lock.lock();
            fFinished[unit % fSlots] = true;
            while (fDone < std::min(fSize, fRead) && fFinished[(fDone / fUnit) % fSlots]) {
                fFinished[(fDone / fUnit) % fSlots] = false;
                fDone = std::min({fDone + fUnit, fSize, fRead});
            }
            fChanged.notify_all();
        }
    } catch (...) {
        Fail(std::current_exception());
    }
}

void TPoolDecryption::WriteLoop() {
    try {
        std::unique_lock<std::mutex> lock(fLock);
        for (;;) {
            // Not past the chunk boundary the calling thread has yet to check for a cancel.
            fChanged.wait(lock, [&] { return fStop || fWritten < std::min(fDone, fReleased); });
            if (fStop)
                return;
            const int64_t pos = fWritten;
            const int64_t unit = pos / fUnit;
            const uint32_t n = static_cast<uint32_t>(
                std::min<int64_t>({fPiece, std::min(fDone, fReleased) - pos, UnitStart(unit) + fUnit - pos}));
            lock.unlock();
            fOut.WriteBuffer(Slot(unit) + (pos - UnitStart(unit)), n);
            lock.lock();
            fWritten += n;
            fChanged.notify_all();
        }
    } catch (...) {
        Fail(std::current_exception());
    }
}

int64_t TPoolDecryption::Run() {
    fCiphers[0]->GetIV(Chain(0));
    std::vector<std::unique_ptr<TWorkerThread>> threads;
    auto start = [&](std::function<void()> task) {
        threads.push_back(std::make_unique<TWorkerThread>());
        threads.back()->Post(std::move(task));
    };
    auto stopAll = [&] {
        {
            std::lock_guard<std::mutex> lock(fLock);
            fStop = true;
            fChanged.notify_all();
        }
        for (auto& t : threads) {
            try {
                t->Wait();
            } catch (...) {
            }
        }
        // Slots fill from the first, so what was used is a prefix of the ring.
        fRing.Touched(std::min<int64_t>((fRead + fUnit - 1) / fUnit * fUnit, static_cast<int64_t>(fSlots) * fUnit));
    };
    const int64_t chunk = std::min<int64_t>(fSize, kStreamChunkSize);
    const int64_t fullChunks = fSize / chunk;
    int64_t pos = 0;
    try {
        fReleased = std::min(chunk, fSize);
        start([this] { ReadLoop(); });
        for (TDCP_blockcipher* c : fCiphers)
            start([this, c] { WorkLoop(*c); });
        if (fFd < 0)
            start([this] { WriteLoop(); });
        TDCP_cipher& caller = *fCiphers[0];
        std::unique_lock<std::mutex> lock(fLock);
        for (;;) {
            const int64_t next = fReleased;
            bool cancelled = false;
            while (!fChanged.wait_for(lock, kCancelPoll,
                                      [&] { return fError || fDone >= next || (fInputEnded && fDone == fRead); }))
                if ((cancelled = caller.CancelByCallingThread()))
                    break;
            if (fError)
                break;
            if (cancelled) {
                // Stopped inside a chunk: what is finished and released is kept, the rest dropped.
                pos = std::min(fDone, fReleased);
                fReleased = pos;
                fChanged.notify_all();
                break;
            }
            pos = std::min(next, fDone);
            if (pos < next)
                break;  // the input ended early
            if (pos % chunk == 0 && pos / chunk <= fullChunks) {
                lock.unlock();
                bool stop = caller.CancelByCallingThread();
                if (!stop && caller.OnProgressEvent()) {
                    caller.OnProgressEvent()(&caller, StreamProgress(pos / chunk, fullChunks));
                    stop = caller.CancelByCallingThread();  // asked for in the report itself
                }
                lock.lock();
                if (stop)
                    break;
            }
            if (pos >= fSize)
                break;
            fReleased = std::min(pos + chunk, fSize);
            fChanged.notify_all();
        }
        // Everything up to where the job stopped is stored before the threads go.
        fChanged.wait(lock, [&] { return fError || fFd >= 0 || fWritten >= pos; });
    } catch (...) {
        stopAll();
        throw;
    }
    stopAll();
    if (fError)
        std::rethrow_exception(fError);
    if (fFd >= 0 && !fHeadChecked)
        return 0;  // stopped before the first unit was judged: nothing was written
    if (fFd >= 0) {
        // Workers may have stored units past a cancel point, also past a unit still unfinished:
        // the output ends where the job stopped.
        if (fOut.Size() > fBase + pos)
            fOut.SetSize(fBase + pos);
        fOut.SetPosition(fBase + pos);
    }
    return pos;
}

}  // namespace

bool CanSplitDecryption(const TDCP_cipher& Cipher) {
    const TDCP_blockcipher* block = AsBlockCipher(Cipher);
    return block && (block->CipherMode() == cmCBC || block->CipherMode() == cmCFBblock);
}

TPipelineShape PipelineShapeFor(const TDCP_cipher& Cipher, int64_t Size) {
    if (Cipher.ClassType().IsBlockCipher())
        return {kBlockUnit, kBlockRing, kPiece, kMinSplit};
    // RC4: one call per chunk, and a ring of two chunks so that the next one is read while this
    // one is transformed and the previous one written.
    const uint32_t chunk =
        Size < 0 ? kStreamChunkSize : static_cast<uint32_t>(std::clamp<int64_t>(Size, 1, kStreamChunkSize));
    return {chunk, 2 * chunk, std::min(chunk, 4 * kPiece), kMinSplit};
}

int64_t RunPipeline(TDCP_cipher& Cipher, TDCP_cipher* Twin, bool Encrypting, TStream& In, TStream& Out, int64_t Size,
                    const TPipelineShape& Shape, const TPipelineHooks& Hooks) {
    return RunPipeline(Cipher, Twin ? std::vector<TDCP_cipher*>{Twin} : std::vector<TDCP_cipher*>{}, Encrypting, In,
                       Out, Size, Shape, Hooks);
}

int64_t RunPipeline(TDCP_cipher& Cipher, const std::vector<TDCP_cipher*>& Helpers, bool Encrypting, TStream& In,
                    TStream& Out, int64_t Size, const TPipelineShape& Shape, const TPipelineHooks& Hooks) {
    if (Size == 0)
        return 0;
    if (!Helpers.empty() && !Encrypting && CanSplitDecryption(Cipher) && Size > Shape.Unit) {
        std::vector<TDCP_blockcipher*> ciphers{static_cast<TDCP_blockcipher*>(&Cipher)};
        for (TDCP_cipher* h : Helpers)
            ciphers.push_back(static_cast<TDCP_blockcipher*>(h));
        TPoolDecryption pool(std::move(ciphers), In, Out, Size, Shape, Hooks);
        return pool.Run();
    }
    TPipeline pipeline(Cipher, Helpers.empty() ? nullptr : Helpers[0], Encrypting, In, Out, Size, Shape, Hooks);
    return pipeline.Run();
}

int64_t RunPipeline(TDCP_cipher& Cipher, const std::vector<TDCP_cipher*>& Helpers, bool Encrypting, TStream& In,
                    TStream& Out, int64_t Size, const TPipelineHooks& Hooks) {
    return RunPipeline(Cipher, Helpers, Encrypting, In, Out, Size, PipelineShapeFor(Cipher, Size), Hooks);
}

int64_t RunPipeline(TDCP_cipher& Cipher, TDCP_cipher* Twin, bool Encrypting, TStream& In, TStream& Out, int64_t Size,
                    const TPipelineHooks& Hooks) {
    return RunPipeline(Cipher, Twin, Encrypting, In, Out, Size, PipelineShapeFor(Cipher, Size), Hooks);
}
