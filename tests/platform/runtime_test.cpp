// SPDX-License-Identifier: GPL-3.0-or-later
// The runtime layer: ownership order, streams (short reads, exact transfers, files beyond 4 GiB),
// threads and Synchronize, the random source seam.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Component.h"
#include "platform/Random.h"
#include "platform/Streams.h"
#include "platform/Thread.h"
#include "tests/support/temp_dir.h"

namespace {

// Destructors leave traces that outlive their objects, which lets these tests check lifetimes:
// Recorder appends its name to this global list, and FlagThread adds to a counter owned by the
// test. Tests that read the list clear it first. The stream tests move between memory, real files
// and /dev/full, comparing short reads with calls that must transfer everything or throw. Tests
// that install a process-wide hook, for Synchronize or the random source, remove it again before
// they end.
std::vector<std::string> gDestroyed;

class Recorder : public TComponent {
public:
    Recorder(TComponent* owner, std::string name) : TComponent(owner) { SetName(std::move(name)); }
    ~Recorder() override { gDestroyed.push_back(Name()); }
};

TEST(Component, OwnerListsInCreationOrderAndFreesNewestFirst) {
    gDestroyed.clear();
    {
        auto* owner = new Recorder(nullptr, "owner");
        // Not leaked: the owner passed in frees it. b1 below belongs to b, so the owner counts 3
        // components, not 4.
        new Recorder(owner, "a");
        auto* b = new Recorder(owner, "b");
        new Recorder(b, "b1");
        new Recorder(owner, "c");
        ASSERT_EQ(owner->ComponentCount(), 3);
        EXPECT_EQ(owner->Components(0)->Name(), "a");
        EXPECT_EQ(owner->Components(1)->Name(), "b");
        EXPECT_EQ(owner->Components(2)->Name(), "c");
        delete owner;
    }
    // Each destructor body runs before its owned components are freed; owned ones go newest first.
    EXPECT_EQ(gDestroyed, (std::vector<std::string>{"owner", "c", "b", "b1", "a"}));
}

TEST(Component, FreeingAChildRemovesItFromItsOwner) {
    gDestroyed.clear();
    Recorder owner(nullptr, "owner");
    auto* a = new Recorder(&owner, "a");
    new Recorder(&owner, "b");
    // The child must leave the owner's list here, or the owner's destructor would free it a second
    // time. b then moves from index 1 to 0.
    delete a;
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0)->Name(), "b");
}

TEST(MemoryStream, ReadMayBeShortButReadBufferRaises) {
    TMemoryStream m;
    const uint8_t data[5] = {1, 2, 3, 4, 5};
    m.WriteBuffer(data, 5);
    EXPECT_EQ(m.Size(), 5);
    m.SetPosition(2);
    uint8_t buf[8] = {};
    // From position 2 only 3 of the 5 bytes remain, so Read returns 3 of the 8 requested. From
    // position 3 there are 2 left, and ReadBuffer throws because it cannot supply 3.
    EXPECT_EQ(m.Read(buf, 8), 3u);
    EXPECT_EQ(buf[0], 3);
    m.SetPosition(3);
    EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
}

TEST(FileStream, HandlesFilesBeyondFourGiB) {
    TempDir dir;
    const std::string path = dir.File("big");
    // This is 5368709127. Cut to 32 bits it would become 1073741831, so a narrowed offset anywhere
    // would show up as a wrong size or position.
    const int64_t offset = (int64_t{5} << 30) + 7;
    {
        TFileStream f(path, fmCreate);
        // Seeking past the end and writing one byte sets the size without writing the gap, which
        // takes little disk space where sparse files are supported.
        f.Seek(offset, TSeekOrigin::soBeginning);
        const uint8_t b = 0x42;
        f.WriteBuffer(&b, 1);
        EXPECT_EQ(f.Position(), offset + 1);
        EXPECT_EQ(f.Size(), offset + 1);
    }
    TFileStream f(path, fmOpenRead);
    EXPECT_EQ(f.Size(), offset + 1);
    f.SetPosition(offset);
    uint8_t b = 0;
    f.ReadBuffer(&b, 1);
    EXPECT_EQ(b, 0x42);
    // At the end of the file Read returns 0 and does not throw.
    EXPECT_EQ(f.Read(&b, 1), 0u);
}

TEST(FileStream, OpenErrorsNameTheFileAndTheReason) {
    TempDir dir;
    try {
        TFileStream f(dir.File("missing"), fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos);
    }
    // On Linux a folder can be opened for reading, so a successful open call alone is not enough
    // to accept the path.
    EXPECT_THROW(TFileStream(dir.Path(), fmOpenRead), EFOpenError);  // a folder is not a file
    EXPECT_THROW(TFileStream(dir.File("no/such/dir"), fmCreate), EFCreateError);
}

TEST(FileStream, WriteErrorCarriesTheReason) {
    // This device opens normally but fails each write with ENOSPC, so the error must come from the
    // write.
    TFileStream f("/dev/full", fmOpenWrite);
    const uint8_t b[16] = {};
    try {
        f.WriteBuffer(b, sizeof(b));
        FAIL();
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.ErrorCode(), ENOSPC);
    }
}

// Running adds 1 and destruction adds 10, so 11 means one run and one destruction. The counter
// belongs to the test because the object may already be gone when it is read.
class FlagThread : public TThread {
public:
    explicit FlagThread(std::atomic<int>* state) : fState(state) {}
    ~FlagThread() override { fState->fetch_add(10); }

protected:
    void Execute() override { fState->fetch_add(1); }

private:
    std::atomic<int>* fState;
};

TEST(Thread, CreatedSuspendedAndFreesItselfWhenAsked) {
    std::atomic<int> state{0};
    auto* t = new FlagThread(&state);
    t->FreeOnTerminate = true;
    // Gives a thread that wrongly began in the constructor 20 ms to change the counter.
    usleep(20000);
    EXPECT_EQ(state.load(), 0) << "ran before Start";
    t->Start();
    // Polls for about 2 seconds at least. After Start the pointer must not be used, as the thread
    // may have freed the object.
    for (int i = 0; i < 2000 && state.load() != 11; ++i)
        usleep(1000);
    EXPECT_EQ(state.load(), 11) << "body ran once and the object freed itself";
}

TEST(Thread, ASelfFreeingThreadMayEndBeforeStartReturns) {
    // Bodies that end at once: the object is often freed while Start is still running, which
    // the sanitizer builds check.
    std::atomic<int> state{0};
    constexpr int kThreads = 200;
    for (int i = 0; i < kThreads; ++i) {
        auto* t = new FlagThread(&state);
        t->FreeOnTerminate = true;
        t->Start();
    }
    // The target is 2200: 200 threads adding 11 each.
    for (int i = 0; i < 5000 && state.load() != 11 * kThreads; ++i)
        usleep(1000);
    EXPECT_EQ(state.load(), 11 * kThreads);
}

TEST(Thread, SynchronizeRunsInlineWithoutDispatcherAndThroughOneWhenInstalled) {
    int ran = 0;
    TThread::Synchronize([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    int dispatched = 0;
    TThread::SetSynchronizeDispatcher([&](const std::function<void()>& f) {
        ++dispatched;
        f();
    });
    TThread::Synchronize([&] { ++ran; });
    // The dispatcher captures a local by reference, so it must be removed before this function
    // returns.
    TThread::SetSynchronizeDispatcher({});
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(dispatched, 1);
}

TEST(Random, SecureBytesDifferAndTheTestSeamReplacesThem) {
    uint8_t a[32], b[32];
    SecureRandomBytes(a, sizeof(a));
    SecureRandomBytes(b, sizeof(b));
    // Two independent 32-byte draws match with a chance of 1 in 2^256, so equality means the
    // source repeats.
    EXPECT_NE(std::memcmp(a, b, sizeof(a)), 0);
    SetRandomSourceForTesting([](void* p, size_t n) { std::memset(p, 0x77, n); });
    SecureRandomBytes(a, sizeof(a));
    // The real source is restored before the checks, so a failure cannot leave the fixed one
    // installed.
    SetRandomSourceForTesting({});
    for (uint8_t v : a)
        EXPECT_EQ(v, 0x77);
}

}  // namespace

#include "platform/WriteBehindStream.h"

namespace {

TEST(WriteBehindStream, StoresEveryChunkInOrderAndRaisesAFailedWriteLater) {
    TempDir dir;
    {
        TFileStream file(dir.File("f"), fmCreate);
        // Declared after the file, so it is destroyed first, while the file it writes to still
        // exists.
        TWriteBehindStream out(file, 8);
        const std::vector<uint8_t> data = RandomBytes(100, 3);
        out.WriteBuffer(data.data(), 5);
        // With 5 bytes already accepted, these 8 bring the total to 13 and cross the 8-byte
        // boundary.
        out.WriteBuffer(data.data() + 5, 8);
        out.WriteBuffer(data.data() + 13, 87);  // larger than the buffer: stored directly, in order
        EXPECT_EQ(out.Size(), 100);
        // Size already counts accepted bytes, but the file is read through a separate handle, so
        // pending writes must be finished first.
        out.Flush();
        EXPECT_EQ(ReadFile(dir.File("f")), data);
    }
    TFileStream devFull("/dev/full", fmOpenWrite);
    TWriteBehindStream full(devFull, 8);
    const uint8_t b[4] = {1, 2, 3, 4};
    full.WriteBuffer(b, 4);  // accepted; the background write fails
    EXPECT_THROW(full.Flush(), EWriteError);
}

}  // namespace
