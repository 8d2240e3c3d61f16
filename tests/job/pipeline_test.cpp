// SPDX-License-Identifier: GPL-3.0-or-later
// The job's pipeline against the stream engine it replaces: the same bytes, the same progress
// events and the same cancel point for every cipher, around the 8 MiB chunk and across several
// chunks, with a small ring that wraps and splits every unit, and failures of either stream
// raised without hanging.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include <unistd.h>
#include <memory>

#include "crypto/registry.h"
#include "job/Pipeline.h"
#include "platform/Streams.h"
#include "tests/support/temp_dir.h"

namespace {

// Most tests here run one seed and one input twice, through the cipher's own EncryptStream or
// DecryptStream and through RunPipeline, and compare the two TResult records. Keyed builds a fresh
// cipher for each run, because a run advances the cipher's chaining state. Record must be called
// after Keyed, since it wraps the progress handler that Keyed may have installed to request
// cancelling. The last two tests call RunPipeline alone, with streams that throw or an input
// shorter than the announced size.
constexpr int64_t kChunk = kStreamChunkSize;

struct TResult {
    std::vector<uint8_t> out;
    std::vector<int32_t> progress;
    // The value the stream call returned, which falls below the input size after a cancel.
    int64_t count = 0;
};

// Owns both ciphers, while RunPipeline gets only a reference and a raw pointer, so this object has
// to outlive the call. The twin stays null unless it was asked for.
struct TKeyed {
    std::unique_ptr<TDCP_cipher> cipher;
    std::unique_ptr<TDCP_cipher> twin;
};

// A cipher (and a twin) keyed with a key and IV drawn from Seed, in CBC mode.
TKeyed Keyed(const TDCP_cipherclass& cc, uint32_t seed, bool withTwin, bool cancelAfterFirstReport) {
    const auto key = RandomBytes(64, seed);
    const auto iv = RandomBytes(16, seed + 1);
    // The key buffer holds 512 bits, but at most 256 are used: a cipher with a maximum of 448 gets
    // 256, one with a maximum of 128 gets 128. The length therefore never exceeds what the cipher
    // accepts.
    const uint32_t bits = static_cast<uint32_t>(std::min(cc.GetMaxKeySize(), 256));
    TKeyed k;
    for (auto* slot : {&k.cipher, &k.twin}) {
        if (slot == &k.twin && !withTwin)
            break;
        slot->reset(cc.Create());
        (*slot)->Init(key.data(), bits, iv.data());
        // A cipher that is not a block cipher makes the cast yield null and has no mode to set.
        if (auto* b = dynamic_cast<TDCP_blockcipher*>(slot->get()))
            b->SetCipherMode(cmCBC);
    }
    if (cancelAfterFirstReport) {
        // The handler captures the raw cipher pointer, not the local k. Returning k moves the
        // unique_ptr but leaves the cipher at the same address, so the pointer stays valid.
        TDCP_cipher* c = k.cipher.get();
        c->SetOnProgressEvent([c](const void*, int32_t) { c->SetCancelByCallingThread(true); });
    }
    return k;
}

TMemoryStream Input(const std::vector<uint8_t>& data) {
    TMemoryStream in;
    // An empty vector may return a null data pointer, so nothing is written for it.
    if (!data.empty())
        in.WriteBuffer(data.data(), static_cast<uint32_t>(data.size()));
    // Writing leaves the position at the end; without the rewind the first read would find no
    // bytes.
    in.SetPosition(0);
    return in;
}

// The earlier handler is copied into the new one and runs after the value is stored, so a cancel
// request still happens and the report that triggered it is recorded too. The result is captured
// by reference and must live as long as the cipher can report.
void Record(TDCP_cipher& c, TResult& r) {
    TProgressEvent inner = c.OnProgressEvent();
    c.SetOnProgressEvent([&r, inner](const void* s, int32_t p) {
        r.progress.push_back(p);
        if (inner)
            inner(s, p);
    });
}

TResult ViaEngine(const TDCP_cipherclass& cc, uint32_t seed, bool encrypt, const std::vector<uint8_t>& data,
                  bool cancel = false) {
    TKeyed k = Keyed(cc, seed, false, cancel);
    TResult r;
    Record(*k.cipher, r);
    TMemoryStream in = Input(data), out;
    const auto size = static_cast<int64_t>(data.size());
    r.count = encrypt ? k.cipher->EncryptStream(in, out, size) : k.cipher->DecryptStream(in, out, size);
    r.out = out.Data();
    return r;
}

TResult ViaPipeline(const TDCP_cipherclass& cc, uint32_t seed, bool encrypt, const std::vector<uint8_t>& data,
                    const TPipelineShape* shape = nullptr, bool cancel = false) {
    // Only decryption of a block cipher gets a twin. In CBC a plaintext block depends on two
    // ciphertext blocks, both already known, so two ciphers can work on separate halves;
    // encryption needs the previous output block first and cannot be split that way.
    TKeyed k = Keyed(cc, seed, !encrypt && cc.IsBlockCipher(), cancel);
    TResult r;
    Record(*k.cipher, r);
    TMemoryStream in = Input(data), out;
    const auto size = static_cast<int64_t>(data.size());
    r.count = shape ? RunPipeline(*k.cipher, k.twin.get(), encrypt, in, out, size, *shape)
                    : RunPipeline(*k.cipher, k.twin.get(), encrypt, in, out, size);
    r.out = out.Data();
    return r;
}

void ExpectSame(const TResult& engine, const TResult& pipeline) {
    EXPECT_EQ(engine.count, pipeline.count);
    EXPECT_EQ(engine.progress, pipeline.progress);
    // Stops here on a size mismatch. The contents are then compared as one boolean, so a
    // difference gives a short message instead of a listing of bytes.
    ASSERT_EQ(engine.out.size(), pipeline.out.size());
    EXPECT_TRUE(engine.out == pipeline.out) << "output differs";
}

const TDCP_cipherclass& Cipher(const std::string& name) {
    const TDCP_cipherclass* c = FindCipherClass(name);
    EXPECT_NE(c, nullptr) << name;
    return *c;
}

// A ring of four 64-byte units read and written 48 bytes at a time: pieces straddle units and the
// ring's end, and every unit of 32 bytes or more is decrypted in two halves.
constexpr TPipelineShape kTinyShape{64, 256, 48, 32};

TEST(Pipeline, EveryBlockCipherGivesTheEnginesBytesWithATinyRingInBothDirections) {
    for (const TDCP_cipherclass& cc : CipherClasses()) {
        if (!cc.IsBlockCipher())
            continue;
        // 15, 16 and 17 lie around a 16-byte block, 64 and 65 around one unit. 4099 bytes fill the
        // 256-byte ring 16 times and leave 3 bytes over.
        for (size_t size :
             {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{64}, size_t{65}, size_t{1000}, size_t{4099}}) {
            SCOPED_TRACE(cc.GetAlgorithm() + " " + std::to_string(size));
            const auto data = RandomBytes(size, static_cast<uint32_t>(size));
            for (bool encrypt : {true, false})
                ExpectSame(ViaEngine(cc, 7, encrypt, data), ViaPipeline(cc, 7, encrypt, data, &kTinyShape));
        }
    }
}

TEST(Pipeline, ChunkBoundariesKeepTheFormatsBytesProgressAndRc4Restarts) {
    // The last size is two full chunks and a 3-byte tail. No shape is passed, so these runs use
    // the pipeline's default sizes.
    for (int64_t size : {kChunk - 1, kChunk, kChunk + 1, 2 * kChunk + 3}) {
        const auto data = RandomBytes(static_cast<size_t>(size), static_cast<uint32_t>(size));
        for (const char* name : {"RC4", "Rijndael"}) {
            for (bool encrypt : {true, false}) {
                SCOPED_TRACE(std::string(name) + (encrypt ? " encrypt " : " decrypt ") + std::to_string(size));
                ExpectSame(ViaEngine(Cipher(name), 3, encrypt, data), ViaPipeline(Cipher(name), 3, encrypt, data));
            }
        }
    }
}

// A cancel asked for in a progress report stops the pipeline before its next unit of work, not a
// chunk later as the engine does: the output is the start of the engine's.
TEST(Pipeline, CancelStopsWithinAUnitAndWritesAPrefixOfTheEnginesBytes) {
    const auto data = RandomBytes(static_cast<size_t>(3 * kChunk + 11), 4);
    for (const char* name : {"RC4", "Twofish"}) {
        for (bool encrypt : {true, false}) {
            SCOPED_TRACE(std::string(name) + (encrypt ? " encrypt" : " decrypt"));
            const TResult engine = ViaEngine(Cipher(name), 5, encrypt, data);
            const TResult pipeline = ViaPipeline(Cipher(name), 5, encrypt, data, nullptr, true);
            ASSERT_EQ(engine.count, static_cast<int64_t>(data.size()));
            EXPECT_EQ(pipeline.count, kChunk);
            EXPECT_EQ(pipeline.progress, std::vector<int32_t>{33});
            ASSERT_EQ(pipeline.out.size(), static_cast<size_t>(pipeline.count));
            EXPECT_TRUE(std::equal(pipeline.out.begin(), pipeline.out.end(), engine.out.begin()));
        }
    }
}

// Reads like a memory stream and asks the cipher to stop once StopAt bytes were handed out.
class StoppingInput : public TStream {
public:
    StoppingInput(TDCP_cipher& c, const std::vector<uint8_t>& data, int64_t stopAt)
        : fCipher(c), fData(data), fStopAt(stopAt) {}
    uint32_t Read(void* buf, uint32_t count) override {
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(count, static_cast<int64_t>(fData.size()) - fPos));
        std::memcpy(buf, fData.data() + fPos, n);
        fPos += n;
        if (fPos >= fStopAt)
            fCipher.SetCancelByCallingThread(true);
        return n;
    }
    uint32_t Write(const void*, uint32_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return fPos; }
    void SetSize(int64_t) override {}

private:
    TDCP_cipher& fCipher;
    const std::vector<uint8_t>& fData;
    int64_t fStopAt;
    int64_t fPos = 0;
};

// Inputs of one chunk or less, of known and of unknown size: a stop asked for while the input is
// read ends the work within about 1 MiB (the ring reads ahead, so the transform may be up to a
// ring behind the reads), never at the end of the data.
TEST(Pipeline, AStopDuringAJobOfAChunkOrLessEndsItEarly) {
    const auto data = RandomBytes(static_cast<size_t>(kChunk), 9);
    for (const char* name : {"Rijndael", "Serpent"}) {
        for (int64_t size : {int64_t{-1}, kChunk, int64_t{3} << 20}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(size));
            TKeyed k = Keyed(Cipher(name), 7, false, false);
            StoppingInput in(*k.cipher, data, 1 << 20);
            TMemoryStream out;
            const int64_t done = RunPipeline(*k.cipher, nullptr, true, in, out, size);
            EXPECT_TRUE(k.cipher->CancelByCallingThread());
            EXPECT_LE(done, 2 << 20);
            EXPECT_EQ(out.Size(), done);
            if (size < 0)
                continue;
            // Decryption on many cores: workers start no unit after the request, and the output
            // holds exactly what the pipeline says it did.
            TKeyed d = Keyed(Cipher(name), 7, false, false);
            std::vector<std::unique_ptr<TDCP_cipher>> owned;
            std::vector<TDCP_cipher*> helpers;
            for (int h = 0; h < 3; ++h) {
                owned.push_back(Keyed(Cipher(name), 7, false, false).cipher);
                helpers.push_back(owned.back().get());
            }
            StoppingInput din(*d.cipher, data, 1 << 20);
            TMemoryStream dout;
            const int64_t decrypted = RunPipeline(*d.cipher, helpers, false, din, dout, size);
            EXPECT_TRUE(d.cipher->CancelByCallingThread());
            EXPECT_LT(decrypted, size);
            EXPECT_EQ(dout.Size(), decrypted);
        }
    }
}

// An input of unknown size read from a pipe that delivers in odd pieces gives the engine's bytes
// for the same length (RC4 restarts at the same 8 MiB boundaries).
TEST(Pipeline, AnInputOfUnknownSizeFromAPipeIsChunkedAsAFileOfItsLength) {
    for (const size_t size : {size_t{1000}, size_t(kChunk) + 5}) {
        const auto data = RandomBytes(size, static_cast<uint32_t>(size));
        for (const char* name : {"RC4", "Blowfish"}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(size));
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            std::thread producer([&] {
                for (size_t at = 0; at < data.size();) {
                    const size_t n = std::min<size_t>(data.size() - at, 1 + at % 70001);
                    if (write(fds[1], data.data() + at, n) != static_cast<ssize_t>(n))
                        break;
                    at += n;
                }
                close(fds[1]);
            });
            TKeyed k = Keyed(Cipher(name), 8, false, false);
            TFileStream in(fds[0], "pipe");
            TMemoryStream out;
            std::vector<int64_t> seen;
            TPipelineHooks hooks;
            hooks.OnBytesDone = [&](int64_t n) { seen.push_back(n); };
            const int64_t done = RunPipeline(*k.cipher, nullptr, true, in, out, -1, hooks);
            producer.join();
            EXPECT_EQ(done, static_cast<int64_t>(size));
            const TResult engine = ViaEngine(Cipher(name), 8, true, data);
            EXPECT_TRUE(out.Data() == engine.out);
            const std::vector<int64_t> expected =
                size > kChunk ? std::vector<int64_t>{kChunk, static_cast<int64_t>(size)}
                              : std::vector<int64_t>{static_cast<int64_t>(size)};
            EXPECT_EQ(seen, expected);
        }
    }
}

// Hands out a pattern, or fails after FailAfter bytes read or written.
class FailingStream : public TStream {
public:
    explicit FailingStream(int64_t failAfter) : fFailAfter(failAfter) {}
    uint32_t Read(void* buf, uint32_t count) override {
        Check(count);
        std::memset(buf, 0x33, count);
        return count;
    }
    uint32_t Write(const void*, uint32_t count) override {
        Check(count);
        return count;
    }
    // Reports the bytes passed so far and moves nothing; the arguments are ignored.
    int64_t Seek(int64_t, TSeekOrigin) override { return fDone; }
    void SetSize(int64_t) override {}

private:
    // A request that would cross the limit fails whole and is not counted, while one that ends
    // exactly on it passes. With a limit of 0 the first non-empty request throws. Reads raise
    // EWriteError as well, so both directions can be checked for the same type.
    void Check(uint32_t count) {
        if (fDone + count > fFailAfter)
            throw EWriteError("failing on purpose (test)", 5);
        fDone += count;
    }
    int64_t fFailAfter;
    int64_t fDone = 0;
};

TEST(Pipeline, AFailingInputOrOutputIsRaisedAfterTheThreadsStopped) {
    const int64_t size = 3 * kChunk;
    for (const char* name : {"RC4", "Rijndael"}) {
        // The limits fail at the very start, at 5 MiB inside the first chunk, and one byte past
        // the second chunk.
        for (int64_t failAfter : {int64_t{0}, int64_t{5 << 20}, 2 * kChunk + 1}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(failAfter));
            TKeyed k = Keyed(Cipher(name), 1, Cipher(name).IsBlockCipher(), false);
            // The good streams allow twice the job's size, so an exception can only come from the
            // bad one.
            FailingStream badIn(failAfter), badOut(failAfter), goodIn(size * 2), goodOut(size * 2);
            EXPECT_THROW(RunPipeline(*k.cipher, k.twin.get(), false, badIn, goodOut, size), EWriteError);
            EXPECT_THROW(RunPipeline(*k.cipher, k.twin.get(), false, goodIn, badOut, size), EWriteError);
        }
    }
}

TEST(Pipeline, InputEndingEarlyReturnsWhatWasTransformed) {
    const auto data = RandomBytes(static_cast<size_t>(kChunk + 100), 6);
    for (const char* name : {"RC4", "Serpent"}) {
        SCOPED_TRACE(name);
        TKeyed k = Keyed(Cipher(name), 2, false, false);
        TMemoryStream in = Input(data), out;
        // The announced size is 2 * kChunk but the input ends after 8388708 bytes. That is no
        // error: the count tells the caller how much was done, and the output has the same length,
        // so the cipher's incomplete last block is not padded.
        EXPECT_EQ(RunPipeline(*k.cipher, nullptr, true, in, out, 2 * kChunk), kChunk + 100);
        EXPECT_EQ(out.Size(), kChunk + 100);
    }
}

// Decryption on many cores: N instances keyed alike, units finished out of order, into memory (one
// writing thread), into a regular file (each unit written at its offset by its worker), and from
// a regular file into one.
TEST(Pipeline, ManyCoresGiveTheEnginesBytesProgressAndCancelPointIntoMemoryAndFiles) {
    TempDir dir;
    // fromFile: the input a regular file too, after a header of its own.
    auto run = [&](const TDCP_cipherclass& cc, const std::vector<uint8_t>& data, size_t helpers, bool toFile,
                   const TPipelineShape* shape, bool cancel, bool fromFile = false) {
        TKeyed k = Keyed(cc, 9, false, cancel);
        std::vector<std::unique_ptr<TDCP_cipher>> owned;
        std::vector<TDCP_cipher*> extra;
        for (size_t h = 0; h < helpers; ++h) {
            owned.push_back(Keyed(cc, 9, false, false).cipher);
            extra.push_back(owned.back().get());
        }
        TResult r;
        Record(*k.cipher, r);
        TMemoryStream memoryIn = Input(data);
        std::unique_ptr<TFileStream> fileIn;
        if (fromFile) {
            std::vector<uint8_t> withHeader(5 + data.size());
            std::memcpy(withHeader.data(), "SALT!", 5);
            std::copy(data.begin(), data.end(), withHeader.begin() + 5);
            WriteFile(dir.File("in"), withHeader);
            fileIn = std::make_unique<TFileStream>(dir.File("in"), fmOpenRead);
            fileIn->SetPosition(5);
        }
        TStream& in = fromFile ? static_cast<TStream&>(*fileIn) : memoryIn;
        const auto size = static_cast<int64_t>(data.size());
        if (toFile) {
            const std::string name = dir.File("out");
            {
                TFileStream out(name, fmCreate);
                out.WriteBuffer("HDR", 3);  // a header before the data, as the job writes none
                r.count = shape ? RunPipeline(*k.cipher, extra, false, in, out, size, *shape)
                                : RunPipeline(*k.cipher, extra, false, in, out, size);
                EXPECT_EQ(out.Position(), 3 + r.count);
            }
            r.out = ReadFile(name);
            EXPECT_EQ(std::string(r.out.begin(), r.out.begin() + 3), "HDR");
            r.out.erase(r.out.begin(), r.out.begin() + 3);
        } else {
            TMemoryStream out;
            r.count = shape ? RunPipeline(*k.cipher, extra, false, in, out, size, *shape)
                            : RunPipeline(*k.cipher, extra, false, in, out, size);
            r.out = out.Data();
        }
        return r;
    };
    for (const char* name : {"Rijndael", "3DES"}) {
        const auto small = RandomBytes(4099, 11);
        for (size_t helpers : {size_t{1}, size_t{3}, size_t{7}}) {
            for (int ends = 0; ends < 3; ++ends) {
                const bool toFile = ends > 0, fromFile = ends > 1;
                SCOPED_TRACE(std::string(name) + " helpers " + std::to_string(helpers) +
                             (fromFile ? " file to file" : toFile ? " memory to file" : " memory"));
                ExpectSame(ViaEngine(Cipher(name), 9, false, small),
                           run(Cipher(name), small, helpers, toFile, &kTinyShape, false, fromFile));
            }
        }
    }
    const auto big = RandomBytes(static_cast<size_t>(3 * kChunk + 11), 12);
    for (int ends = 0; ends < 3; ++ends) {
        const bool toFile = ends > 0, fromFile = ends > 1;
        SCOPED_TRACE(fromFile ? "file to file" : toFile ? "memory to file" : "memory");
        ExpectSame(ViaEngine(Cipher("Twofish"), 9, false, big),
                   run(Cipher("Twofish"), big, 5, toFile, nullptr, false, fromFile));
        // A cancel asked for in the first progress report leaves exactly the first chunk (the
        // engine would go on for one more), also when workers had already stored units past it.
        const TResult engine = ViaEngine(Cipher("Twofish"), 9, false, big);
        const TResult cancelled = run(Cipher("Twofish"), big, 5, toFile, nullptr, true, fromFile);
        EXPECT_EQ(cancelled.count, kChunk);
        EXPECT_EQ(cancelled.progress, std::vector<int32_t>{33});
        ASSERT_EQ(cancelled.out.size(), static_cast<size_t>(kChunk));
        EXPECT_TRUE(std::equal(cancelled.out.begin(), cancelled.out.end(), engine.out.begin()));
    }
}

}  // namespace
