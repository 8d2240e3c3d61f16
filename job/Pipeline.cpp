#include "job/Pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>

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

// Reads until Count bytes have arrived or the data ends.
uint32_t ReadFully(TStream& in, uint8_t* p, uint32_t count) {
    uint32_t done = 0;
    while (done < count) {
        const uint32_t n = in.Read(p + done, count - done);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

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
              const TPipelineShape& shape)
        : fCipher(cipher),
          fTwin(twin && !encrypting && CanSplitDecryption(cipher) ? static_cast<TDCP_blockcipher*>(twin) : nullptr),
          fEncrypting(encrypting),
          fIn(in),
          fOut(out),
          fSize(size),
          fThreaded(size > shape.Unit),
          fUnit(shape.Unit),
          fCapacity(fThreaded ? shape.Capacity : static_cast<uint32_t>(size)),
          fPiece(shape.Piece),
          fMinSplit(shape.MinSplit),
          fRing(fCapacity) {}

    int64_t Run();

private:
    void ReadLoop();
    void WriteLoop();
    void Transform(uint8_t* p, uint32_t n);
    void Stop(std::unique_lock<std::mutex>& lock);
    void Fail(std::exception_ptr error);

    TDCP_cipher& fCipher;
    TDCP_blockcipher* fTwin;
    const bool fEncrypting;
    TStream& fIn;
    TStream& fOut;
    const int64_t fSize;
    const bool fThreaded;
    const uint32_t fUnit;
    const uint32_t fCapacity;
    const uint32_t fPiece;
    const uint32_t fMinSplit;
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
    std::exception_ptr fError;

    std::unique_ptr<TWorkerThread> fReader, fWriter, fHelper;
};

void TPipeline::Fail(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(fLock);
    if (!fError)
        fError = error;
    fStop = true;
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
            const uint32_t got = ReadFully(fIn, fRing.At(pos, fCapacity), want);
            lock.lock();
            fRead += got;
            fChanged.notify_all();
            if (got < want)
                break;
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
    // The engine's chunk: the whole data when shorter than one chunk.
    const int64_t chunk = std::min<int64_t>(fSize, kStreamChunkSize);
    const int64_t fullChunks = fSize / chunk;

    int64_t pos = 0;
    try {
        while (pos < fSize) {
            int64_t end = std::min({pos + fUnit, (pos / chunk + 1) * chunk, fSize});
            if (fThreaded) {
                std::unique_lock<std::mutex> lock(fLock);
                fChanged.wait(lock, [&] { return fError || fRead >= end || fInputEnded; });
                if (fError)
                    break;
                end = std::min(end, fRead);
            } else {
                end = pos + ReadFully(fIn, fRing.At(pos, fCapacity), static_cast<uint32_t>(end - pos));
                fRing.Touched(end);
            }
            if (end == pos)
                break;  // the input ended early
            uint8_t* p = fRing.At(pos, fCapacity);
            Transform(p, static_cast<uint32_t>(end - pos));
            if (fThreaded) {
                std::lock_guard<std::mutex> lock(fLock);
                fDone = end;
                fChanged.notify_all();
            } else {
                fOut.WriteBuffer(p, static_cast<uint32_t>(end - pos));
            }
            pos = end;
            if (pos % chunk == 0 && pos / chunk <= fullChunks) {
                if (fCipher.CancelByCallingThread())
                    break;
                if (fCipher.OnProgressEvent())
                    fCipher.OnProgressEvent()(&fCipher, StreamProgress(pos / chunk, fullChunks));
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
    if (fThreaded) {
        std::unique_lock<std::mutex> lock(fLock);
        fChanged.wait(lock, [&] { return fError || fWritten == fDone; });
        fRing.Touched(fRead);
        std::exception_ptr error = fError;
        Stop(lock);
        if (error)
            std::rethrow_exception(error);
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
    const uint32_t chunk = static_cast<uint32_t>(std::clamp<int64_t>(Size, 1, kStreamChunkSize));
    return {chunk, 2 * chunk, std::min(chunk, 4 * kPiece), kMinSplit};
}

int64_t RunPipeline(TDCP_cipher& Cipher, TDCP_cipher* Twin, bool Encrypting, TStream& In, TStream& Out, int64_t Size,
                    const TPipelineShape& Shape) {
    if (Size <= 0)
        return 0;
    TPipeline pipeline(Cipher, Twin, Encrypting, In, Out, Size, Shape);
    return pipeline.Run();
}

int64_t RunPipeline(TDCP_cipher& Cipher, TDCP_cipher* Twin, bool Encrypting, TStream& In, TStream& Out, int64_t Size) {
    return RunPipeline(Cipher, Twin, Encrypting, In, Out, Size, PipelineShapeFor(Cipher, Size));
}
