// SPDX-License-Identifier: GPL-3.0-or-later
// The buffered stream engine: chunking, progress values, cancellation, zero sizes, short input
// and failure propagation, with streams that produce and swallow data without holding it.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/cipher/cipher.h"
#include "platform/Streams.h"

namespace {

// XORs every byte with 0x5A and records the size of each call.
class RecordingCipher : public TDCP_cipher {
public:
    using TDCP_cipher::TDCP_cipher;
    // The size is in bits, so 64 matches the 8-byte keys the tests below pass to Init.
    static int32_t GetMaxKeySize() { return 64; }
    DCP_CIPHER_IDENTITY(RecordingCipher)
    void Encrypt(const void* in, void* out, uint32_t n) override {
        calls.push_back(n);
        for (uint32_t i = 0; i < n; ++i)
            static_cast<uint8_t*>(out)[i] = static_cast<const uint8_t*>(in)[i] ^ 0x5A;
    }
    // XOR with a constant undoes itself, so decrypting is the same pass. It goes through Encrypt,
    // so its sizes land in calls as well.
    void Decrypt(const void* in, void* out, uint32_t n) override { Encrypt(in, out, n); }
    std::vector<uint32_t> calls;
};

// Yields `size` bytes of a counting pattern, without storing them.
class PatternStream : public TStream {
public:
    explicit PatternStream(int64_t size) : fSize(size) {}
    uint32_t Read(void* buf, uint32_t count) override {
        int64_t left = fSize - fPos;
        // A read past what is left is cut short: with 100 bytes left, a request for 0x800000
        // returns 100, and the next one returns 0.
        uint32_t n = left < count ? static_cast<uint32_t>(left) : count;
        // Each value is the low byte of the absolute position, so the data is the same however the
        // reads are split; position 256 starts again at 0.
        for (uint32_t i = 0; i < n; ++i)
            static_cast<uint8_t*>(buf)[i] = static_cast<uint8_t>(fPos + i);
        fPos += n;
        return n;
    }
    uint32_t Write(const void*, uint32_t) override { return 0; }
    int64_t Seek(int64_t off, TSeekOrigin o) override {
        fPos = (o == TSeekOrigin::soBeginning ? 0 : o == TSeekOrigin::soCurrent ? fPos : fSize) + off;
        return fPos;
    }
    void SetSize(int64_t) override {}

private:
    int64_t fSize, fPos = 0;
};

// Counts and checks written bytes (each must be the pattern XOR 0x5A); can fail after N bytes.
class CheckingSink : public TStream {
public:
    // A negative limit, the default, means that writes do not fail.
    explicit CheckingSink(int64_t failAfter = -1) : fFailAfter(failAfter) {}
    uint32_t Read(void*, uint32_t) override { return 0; }
    uint32_t Write(const void* buf, uint32_t count) override {
        // The limit is tested before anything is counted, so a write that would cross it is
        // refused whole and written keeps its earlier value.
        if (fFailAfter >= 0 && written + count > fFailAfter)
            throw EWriteError("disk full (test)", 28);
        // The expected byte follows from the offset in the whole output, not in this call: 0x5A at
        // offset 0, 0x5B at offset 1.
        for (uint32_t i = 0; i < count; ++i)
            if (static_cast<const uint8_t*>(buf)[i] != static_cast<uint8_t>((written + i) ^ 0x5A))
                ++wrong;
        written += count;
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return written; }
    void SetSize(int64_t) override {}
    int64_t written = 0;
    int64_t wrong = 0;

private:
    int64_t fFailAfter;
};

// What one run leaves behind: total is the engine's own return value and written is the sink's
// count, kept apart so that tests can compare both.
struct EngineRun {
    uint32_t total;
    std::vector<int32_t> progress;
    std::vector<uint32_t> calls;
    int64_t written;
};

// Encrypts size bytes from a pattern stream into a checking sink. An available of 0 or more makes
// the input hold that many bytes while the engine is still asked for size.
EngineRun RunEngine(int64_t size, bool cancel = false, int64_t available = -1) {
    RecordingCipher c;
    const uint8_t key[8] = {};
    c.Init(key, 64, nullptr);
    // Set before the stream call, so the request to cancel already stands when the first chunk is
    // processed.
    c.SetCancelByCallingThread(cancel);
    EngineRun r{};
    c.SetOnProgressEvent([&](const void* sender, int32_t p) {
        EXPECT_EQ(sender, &c);
        r.progress.push_back(p);
    });
    PatternStream in(available < 0 ? size : available);
    CheckingSink out;
    r.total = c.EncryptStream(in, out, size);
    r.calls = c.calls;
    r.written = out.written;
    EXPECT_EQ(out.wrong, 0);
    return r;
}

// The chunk length the tests expect of the engine, 8 MiB.
constexpr int64_t L = 0x800000;

TEST(StreamEngine, ProgressIsReportedAfterEachFullChunkRoundedHalfToEven) {
    EXPECT_EQ(RunEngine(3 * L).progress, (std::vector<int32_t>{33, 67, 100}));
    EXPECT_EQ(RunEngine(8 * L).progress, (std::vector<int32_t>{12, 25, 38, 50, 62, 75, 88, 100}));
    EXPECT_EQ(RunEngine(2 * L).progress, (std::vector<int32_t>{50, 100}));
    EXPECT_EQ(RunEngine(100).progress, (std::vector<int32_t>{100})) << "a small input is one full chunk";
}

// The single report for L + 1 bytes comes from the full chunk, whose share rounds to 100; the last
// byte adds no second one.
TEST(StreamEngine, ChunksAreTheBufferLengthThenTheRemainderWithoutAReport) {
    EngineRun r = RunEngine(L + 1);
    EXPECT_EQ(r.calls, (std::vector<uint32_t>{uint32_t(L), 1}));
    EXPECT_EQ(r.progress, (std::vector<int32_t>{100}));
    EXPECT_EQ(r.total, uint32_t(L + 1));
    EXPECT_EQ(r.written, L + 1);
    r = RunEngine(2 * L + 12345);
    EXPECT_EQ(r.calls, (std::vector<uint32_t>{uint32_t(L), uint32_t(L), 12345}));
    EXPECT_EQ(r.written, 2 * L + 12345);
}

TEST(StreamEngine, ZeroSizeReturnsZeroAndWritesNothing) {
    EngineRun r = RunEngine(0);
    EXPECT_EQ(r.total, 0u);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_TRUE(r.progress.empty());
    EXPECT_EQ(r.written, 0);
}

TEST(StreamEngine, CancelStopsAfterTheFirstChunkWithoutReport) {
    EngineRun r = RunEngine(3 * L + 5, true);
    EXPECT_EQ(r.total, uint32_t(L));
    EXPECT_EQ(r.written, L);
    EXPECT_TRUE(r.progress.empty());
    r = RunEngine(1000, true);
    EXPECT_EQ(r.total, 1000u) << "a single short chunk still completes";
}

// The engine asks for 100 bytes after the first chunk and gets 40, so the total must be L + 40,
// not the requested size.
TEST(StreamEngine, ShortInputCountsOnlyWhatWasRead) {
    EngineRun r = RunEngine(L + 100, false, L + 40);
    EXPECT_EQ(r.total, uint32_t(L + 40));
    EXPECT_EQ(r.written, L + 40);
}

TEST(StreamEngine, WriteFailuresPropagateAndKeepWhatWasWritten) {
    RecordingCipher c;
    const uint8_t key[8] = {};
    c.Init(key, 64, nullptr);
    PatternStream in(3 * L);
    // The first chunk fits under the limit; the second would bring the count to 2 * L, so it
    // throws and L bytes remain counted.
    CheckingSink out(L + 10);
    EXPECT_THROW(c.EncryptStream(in, out, 3 * L), EWriteError);
    EXPECT_EQ(out.written, L);
}

// No Init is needed here, because the override throws whatever the key state. The exception must
// leave EncryptStream before any write reaches the sink.
TEST(StreamEngine, EncryptionFailuresPropagate) {
    class Failing : public RecordingCipher {
        void Encrypt(const void*, void*, uint32_t) override { throw EDCP_cipher("Cipher not initialized"); }
    } c;
    PatternStream in(10);
    CheckingSink out;
    EXPECT_THROW(c.EncryptStream(in, out, 10), EDCP_cipher);
    EXPECT_EQ(out.written, 0);
}

}  // namespace
