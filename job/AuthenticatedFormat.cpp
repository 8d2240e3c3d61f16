// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/AuthenticatedFormat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "crypto/blockciphers/rijndael.h"
#include "crypto/blockciphers/serpent.h"
#include "crypto/blockciphers/twofish.h"
#include "crypto/hashes/sha256.h"
#include "crypto/hashes/sha512.h"
#include "job/Hmac.h"
#include "platform/ByteOrder.h"
#include "platform/CpuBudget.h"
#include "platform/Random.h"
#include "platform/SecureWipe.h"
#include "platform/WorkerThread.h"

namespace auth {

using bo::load_be32;
using bo::store_be32;

namespace {

constexpr char kKeyCheckInfo[] = "lockvane 2 key check";

struct TCipherEntry {
    uint8_t id;
    TDCP_cipherclass cls;
};
struct THashEntry {
    uint8_t id;
    TDCP_hashclass cls;
};

const std::vector<TCipherEntry>& Ciphers() {
    static const std::vector<TCipherEntry> list = {{1, TDCP_cipherclass::Of<TDCP_rijndael>()},
                                                   {2, TDCP_cipherclass::Of<TDCP_serpent>()},
                                                   {3, TDCP_cipherclass::Of<TDCP_twofish>()}};
    return list;
}

const std::vector<THashEntry>& Hashes() {
    static const std::vector<THashEntry> list = {{1, TDCP_hashclass::Of<TDCP_sha256>()},
                                                 {2, TDCP_hashclass::Of<TDCP_sha512>()}};
    return list;
}

[[noreturn]] void Fail(TProblem problem, const std::string& message) { throw EAuthFile(problem, message); }

TJobFailure CauseOf(TProblem problem) {
    switch (problem) {
        case TProblem::WrongPassphrase:
            return TJobFailure::WrongPassphrase;
        case TProblem::CutShort:
        case TProblem::Damaged:
        case TProblem::DamagedHeader:
            return TJobFailure::Damaged;
        case TProblem::NewerVersion:
        case TProblem::Unsupported:
        case TProblem::TooMuchMemory:
            return TJobFailure::Unsupported;
    }
    return TJobFailure::Other;
}

std::string MiB(uint64_t kib) { return std::to_string((kib + 1023) / 1024); }

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
    uint8_t d = 0;
    for (size_t i = 0; i < n; ++i)
        d |= static_cast<uint8_t>(a[i] ^ b[i]);
    return d == 0;
}

// Reads until Count bytes have arrived or the input ends.
size_t ReadFully(TStream& in, uint8_t* p, size_t count) {
    size_t done = 0;
    while (done < count) {
        const uint32_t n = in.Read(p + done, static_cast<uint32_t>(std::min<size_t>(count - done, 1u << 30)));
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// A reader that can tell whether the input ends right after what it has read, by holding one
// byte back: the only way to know a pipe's last segment.
class TLookahead {
public:
    explicit TLookahead(TStream& in) : fIn(in) {}
    // Puts bytes back in front of what is still to be read.
    void Unread(const uint8_t* p, size_t n) {
        std::vector<uint8_t> v(p, p + n);
        v.insert(v.end(), fPending.begin() + static_cast<std::ptrdiff_t>(fPendingAt), fPending.end());
        fPending.swap(v);
        fPendingAt = 0;
    }
    size_t Read(uint8_t* p, size_t n) {
        size_t got = std::min(n, fPending.size() - fPendingAt);
        if (got)
            std::memcpy(p, fPending.data() + fPendingAt, got);
        fPendingAt += got;
        if (got < n && !fEnded) {
            const size_t more = ReadFully(fIn, p + got, n - got);
            got += more;
            if (got < n)
                fEnded = true;
        }
        return got;
    }
    bool AtEnd() {
        if (fPendingAt < fPending.size())
            return false;
        if (fEnded)
            return true;
        uint8_t b;
        if (ReadFully(fIn, &b, 1) == 1) {
            fPending.assign(1, b);
            fPendingAt = 0;
            return false;
        }
        fEnded = true;
        return true;
    }

private:
    TStream& fIn;
    std::vector<uint8_t> fPending;
    size_t fPendingAt = 0;
    bool fEnded = false;
};

// Threads over the segments of one batch, each with its own engine.
class TSegmentWorkers {
public:
    TSegmentWorkers(unsigned count, const std::function<std::unique_ptr<TSegmentEngine>()>& make) {
        for (unsigned i = 0; i < count; ++i) {
            fEngines.push_back(make());
            fThreads.push_back(std::make_unique<TWorkerThread>());
        }
    }
    // Runs work(engine, item) for items 0..count-1 on the threads; returns at once.
    void Start(size_t count, std::function<void(TSegmentEngine&, size_t)> work) {
        fWork = std::move(work);
        fNext.store(0);
        fCount = count;
        const size_t threads = std::min(fThreads.size(), std::max<size_t>(count, 1));
        fActive = threads;
        for (size_t t = 0; t < threads; ++t) {
            TSegmentEngine* engine = fEngines[t].get();
            fThreads[t]->Post([this, engine] {
                for (size_t i; (i = fNext.fetch_add(1)) < fCount;)
                    fWork(*engine, i);
            });
        }
    }
    void Wait() {
        std::exception_ptr error;
        for (size_t t = 0; t < fActive; ++t) {
            try {
                fThreads[t]->Wait();
            } catch (...) {
                if (!error)
                    error = std::current_exception();
            }
        }
        fActive = 0;
        if (error)
            std::rethrow_exception(error);
    }
    ~TSegmentWorkers() {
        try {
            Wait();
        } catch (...) {
        }
    }

private:
    std::vector<std::unique_ptr<TSegmentEngine>> fEngines;
    std::vector<std::unique_ptr<TWorkerThread>> fThreads;
    std::function<void(TSegmentEngine&, size_t)> fWork;
    std::atomic<size_t> fNext{0};
    size_t fCount = 0;
    size_t fActive = 0;
};

// Threads and segments per batch for a file of Segments segments (0: unknown): enough for every
// thread to have several, so that the threads stay busy while the calling thread reads the next
// batch and writes the last; a small file gets no more than it has segments.
struct TShape {
    unsigned workers;
    size_t perBatch;
};
TShape ShapeFor(uint64_t segments) {
    const unsigned cpus = WorkerCount();
    TShape s{cpus, std::max<size_t>(16, size_t{4} * cpus)};
    if (segments != 0) {
        s.workers = static_cast<unsigned>(std::min<uint64_t>(s.workers, segments));
        s.perBatch = static_cast<size_t>(std::min<uint64_t>(s.perBatch, segments));
    }
    return s;
}

// A batch's memory: stored segments back to back. It holds plaintext, so it is wiped.
class TBatch {
public:
    explicit TBatch(size_t segments) : fSize(segments * kSegmentStored), fData(new uint8_t[fSize]) {}
    ~TBatch() { SecureZero(fData.get(), fUsed); }
    uint8_t* Segment(size_t i) { return fData.get() + i * kSegmentStored; }
    void Touch(size_t segments) { fUsed = std::max(fUsed, segments * kSegmentStored); }

    size_t count = 0;                  // segments in the batch
    uint64_t first = 0;                // index of its first segment
    std::vector<uint32_t> sizes;       // plaintext bytes of each
    std::vector<uint8_t> last;         // 1 for the file's last segment
    std::vector<uint8_t> ok;           // decrypting: whether each tag verified
    bool cutShort = false;             // decrypting: the input ended too early after these
    int64_t inputBytes = 0;            // input consumed up to the end of this batch

private:
    size_t fSize;
    std::unique_ptr<uint8_t[]> fData;
    size_t fUsed = 0;
};

// The steps of a run over batches: reading (this thread), the segments' work (the pool) and
// writing (a thread of its own), so that the three overlap on three batches in turn.
struct TBatchSteps {
    std::function<void(TBatch&)> fill;                            // reads the next batch
    std::function<bool()> more;                                   // whether input remains
    std::function<void(TSegmentEngine&, TBatch&, size_t)> work;   // one segment
    std::function<size_t(TBatch&)> verified;                      // leading segments to release (null: all)
    std::function<TStream&()> open;                               // creates the output, before the first write
    std::function<void(TStream&, TBatch&, size_t)> write;         // writes a batch's first segments
    std::function<void(TBatch&, size_t)> fail;                    // raises for the segment after them
};

bool RunBatches(TBatch (&b)[3], TSegmentWorkers& pool, TWorkerThread& writer, const TBatchSteps& steps,
                const TStreamHooks& hooks) {
    auto start = [&](TBatch& batch) {
        pool.Start(batch.count, [&steps, &batch](TSegmentEngine& engine, size_t i) { steps.work(engine, batch, i); });
    };
    TStream* out = nullptr;
    steps.fill(b[0]);
    start(b[0]);
    for (size_t k = 0;; ++k) {
        TBatch& current = b[k % 3];
        TBatch& next = b[(k + 1) % 3];
        // The next batch's buffer was last written two turns ago, and that write has been waited
        // for in the last turn.
        next.count = 0;
        next.cutShort = false;
        if (steps.more())
            steps.fill(next);
        pool.Wait();
        if (next.count)
            start(next);
        const size_t good = steps.verified ? steps.verified(current) : current.count;
        writer.Wait();
        if (!out)
            out = &steps.open();
        TStream& target = *out;
        writer.Post([&steps, &target, &current, good] { steps.write(target, current, good); });
        if (good < current.count || current.cutShort) {
            writer.Wait();
            pool.Wait();
            steps.fail(current, good);
        }
        if (!next.count && !next.cutShort) {
            writer.Wait();
            if (hooks.Progress)
                hooks.Progress(current.inputBytes);
            return true;
        }
        if (hooks.Progress)
            hooks.Progress(current.inputBytes);
        if (hooks.Cancelled && hooks.Cancelled()) {
            pool.Wait();
            writer.Wait();
            return false;
        }
    }
}

TKeyBytes StretchedKey(const TKeyBytes& passphrase, const THeader& h, TKeyStretchCache* cache) {
    if (cache)
        return cache->Derive(passphrase, h.ArgonSalt, h.Argon2);
    return DeriveArgon2id(passphrase.Data(), passphrase.Size(), h.ArgonSalt, kArgonSaltSize, h.Argon2);
}

std::function<std::unique_ptr<TSegmentEngine>()> EngineMaker(const THeader& h, const TFileKeys& keys) {
    const TDCP_cipherclass& cipher = *CipherForId(h.CipherId);
    const TDCP_hashclass& hash = *HashForId(h.HashId);
    return [&cipher, &hash, &keys, &h] {
        return std::make_unique<TSegmentEngine>(cipher, keys.Enc.Data(), keys.Enc.Size(), hash, keys.Mac.Data(),
                                                keys.Mac.Size(), h.NoncePrefix);
    };
}

}  // namespace

EAuthFile::EAuthFile(TProblem Problem, const std::string& Message)
    : EFileJob(CauseOf(Problem), Message), fProblem(Problem) {}

bool HasMagic(const void* Bytes, size_t Size) {
    return Size >= sizeof kMagic && std::memcmp(Bytes, kMagic, sizeof kMagic) == 0;
}

const TDCP_cipherclass* CipherForId(uint8_t Id) {
    for (const TCipherEntry& e : Ciphers())
        if (e.id == Id)
            return &e.cls;
    return nullptr;
}

const TDCP_hashclass* HashForId(uint8_t Id) {
    for (const THashEntry& e : Hashes())
        if (e.id == Id)
            return &e.cls;
    return nullptr;
}

uint8_t IdOfCipher(int32_t ComponentId) {
    for (const TCipherEntry& e : Ciphers())
        if (e.cls.GetId() == ComponentId)
            return e.id;
    return 0;
}

uint8_t IdOfHash(int32_t ComponentId) {
    for (const THashEntry& e : Hashes())
        if (e.cls.GetId() == ComponentId)
            return e.id;
    return 0;
}

bool Allows(const TDCP_cipherclass& Cipher) { return Cipher.IsBlockCipher() && IdOfCipher(Cipher.GetId()) != 0; }

bool Allows(const TDCP_hashclass& Hash) { return IdOfHash(Hash.GetId()) != 0; }

std::string AllowedChoicesText() {
    std::string text;
    for (size_t i = 0; i < Ciphers().size(); ++i)
        text += (i == 0 ? "" : i + 1 == Ciphers().size() ? " or " : ", ") + Ciphers()[i].cls.GetAlgorithm();
    text += " with ";
    for (size_t i = 0; i < Hashes().size(); ++i)
        text += (i == 0 ? "" : i + 1 == Hashes().size() ? " or " : ", ") + Hashes()[i].cls.GetAlgorithm();
    return text;
}

void THeader::Store(uint8_t* Out) const {
    std::memcpy(Out, kMagic, 8);
    Out[8] = Version;
    Out[9] = CipherId;
    Out[10] = HashId;
    Out[11] = PassphraseForm;
    Out[12] = KeyStretching;
    Out[13] = static_cast<uint8_t>(Argon2.Lanes);
    Out[14] = SegmentExponent;
    Out[15] = Flags;
    store_be32(Out + 16, Argon2.MemoryKiB);
    store_be32(Out + 20, Argon2.Passes);
    std::memcpy(Out + 24, ArgonSalt, kArgonSaltSize);
    std::memcpy(Out + 40, KeyCheck, kKeyCheckSize);
    Out[72] = StreamHeaderLength;
    std::memcpy(Out + 73, StreamSalt, kStreamSaltSize);
    std::memcpy(Out + 105, NoncePrefix, kNoncePrefixSize);
}

THeader THeader::Load(const uint8_t* In) {
    THeader h;
    h.Version = In[8];
    h.CipherId = In[9];
    h.HashId = In[10];
    h.PassphraseForm = In[11];
    h.KeyStretching = In[12];
    h.Argon2.Lanes = In[13];
    h.SegmentExponent = In[14];
    h.Flags = In[15];
    h.Argon2.MemoryKiB = load_be32(In + 16);
    h.Argon2.Passes = load_be32(In + 20);
    std::memcpy(h.ArgonSalt, In + 24, kArgonSaltSize);
    std::memcpy(h.KeyCheck, In + 40, kKeyCheckSize);
    h.StreamHeaderLength = In[72];
    std::memcpy(h.StreamSalt, In + 73, kStreamSaltSize);
    std::memcpy(h.NoncePrefix, In + 105, kNoncePrefixSize);
    return h;
}

THeader CheckHeader(const uint8_t* Bytes, size_t Size, int64_t FileSize, uint64_t MemoryLimitKiB) {
    if (!HasMagic(Bytes, Size))
        Fail(TProblem::Unsupported, "not an authenticated Lockvane file");
    if (FileSize < static_cast<int64_t>(kMinFileSize) || Size < kHeaderSize)
        Fail(TProblem::CutShort, "the encrypted file is cut short");
    const THeader h = THeader::Load(Bytes);
    if (h.Version != kVersion) {
        if (h.Version > kVersion)
            Fail(TProblem::NewerVersion,
                 "the file was made by a newer version of Lockvane (format " + std::to_string(h.Version) + ")");
        Fail(TProblem::Unsupported, "unsupported or damaged header (format " + std::to_string(h.Version) + ")");
    }
    if (!CipherForId(h.CipherId) || !HashForId(h.HashId) || h.PassphraseForm != 1 || h.KeyStretching != 1 ||
        h.SegmentExponent != kSegmentExponent || h.Flags != 0 || h.StreamHeaderLength != kStreamHeaderSize)
        Fail(TProblem::Unsupported, "unsupported or damaged header");
    const TArgon2Settings& a = h.Argon2;
    if (a.Lanes < 1 || a.Lanes > 16 || a.Passes < 1 || a.Passes > 64 || uint64_t{a.MemoryKiB} < uint64_t{8} * a.Lanes)
        Fail(TProblem::DamagedHeader, "damaged header (Argon2 settings out of range)");
    CheckMemoryLimit(a, MemoryLimitKiB);
    return h;
}

void CheckMemoryLimit(const TArgon2Settings& Settings, uint64_t LimitKiB) {
    const uint64_t limit = LimitKiB ? LimitKiB : DefaultMemoryLimitKiB();
    if (Settings.MemoryKiB > limit)
        Fail(TProblem::TooMuchMemory, "the file needs " + MiB(Settings.MemoryKiB) +
                                          " MiB of memory to open; this machine allows " +
                                          std::to_string(limit / 1024) + " MiB (--memory-limit raises it)");
}

std::optional<TFileInfo> DescribeFile(const uint8_t* Bytes, size_t Size, int64_t FileSize) {
    if (!HasMagic(Bytes, Size))
        return std::nullopt;
    TFileInfo info;
    info.Header = CheckHeader(Bytes, Size, FileSize, UINT64_MAX);
    info.Cipher = CipherForId(info.Header.CipherId)->GetAlgorithm();
    info.Hash = HashForId(info.Header.HashId)->GetAlgorithm();
    info.FileSize = FileSize;
    const int64_t body = FileSize - static_cast<int64_t>(kHeaderSize);
    // Every segment but the last is stored whole; the last holds at least its tag.
    info.Segments = body <= static_cast<int64_t>(kSegmentStored)
                        ? 1
                        : static_cast<uint64_t>((body - 1) / static_cast<int64_t>(kSegmentStored)) + 1;
    info.PlaintextSize = body - static_cast<int64_t>(info.Segments * kTagSize);
    info.MemoryNeededKiB = info.Header.Argon2.MemoryKiB;
    return info;
}

std::optional<TFileInfo> DescribeFile(const std::string& Path) {
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw EFileJob(TJobFailure::InputUnreadable, "cannot read " + Quoted(Path) + ": " + std::strerror(errno));
    struct TClose {
        int fd;
        ~TClose() { ::close(fd); }
    } close{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw EFileJob(TJobFailure::InputNotSupported, Quoted(Path) + " is not a regular file");
    uint8_t head[kHeaderSize];
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof head)) {
        const ssize_t n = ::pread(fd, head + got, sizeof head - got, got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFileJob(TJobFailure::InputUnreadable, "cannot read " + Quoted(Path) + ": " + std::strerror(errno));
        if (n == 0)
            break;
        got += n;
    }
    return DescribeFile(head, static_cast<size_t>(got), static_cast<int64_t>(st.st_size));
}

void ComputeKeyCheck(const TDCP_hashclass& Hash, const TKeyBytes& Ikm, const uint8_t* First40, uint8_t* Out32) {
    const TKeyBytes kc = Hkdf(Hash, Ikm.Data(), Ikm.Size(), nullptr, 0, kKeyCheckInfo, sizeof kKeyCheckInfo - 1, 32);
    THmac mac(Hash, kc.Data(), kc.Size());
    mac.Update(First40, 40);
    TKeyBytes tag(mac.Size());
    mac.Finish(tag.Data());
    std::memcpy(Out32, tag.Data(), kKeyCheckSize);
}

TFileKeys DeriveFileKeys(const TDCP_hashclass& Hash, const TKeyBytes& Ikm, const uint8_t* StreamSalt,
                         const uint8_t* Preamble) {
    const TKeyBytes okm = Hkdf(Hash, Ikm.Data(), Ikm.Size(), StreamSalt, kStreamSaltSize, Preamble, kPreambleSize, 64);
    return TFileKeys{TKeyBytes(okm.Data(), 32), TKeyBytes(okm.Data() + 32, 32)};
}

TSegmentEngine::TSegmentEngine(const TDCP_cipherclass& Cipher, const void* EncKey, size_t EncKeySize,
                               const TDCP_hashclass& Mac, const void* MacKey, size_t MacKeySize,
                               const uint8_t* NoncePrefix)
    : fCipher(static_cast<TDCP_blockcipher*>(Cipher.Create())),
      fMac(std::make_unique<THmac>(Mac, MacKey, MacKeySize)),
      fStream(new uint8_t[kSegmentPlain]) {
    fCipher->Init(EncKey, static_cast<uint32_t>(EncKeySize * 8), nullptr);
    std::memcpy(fNonce, NoncePrefix, kNoncePrefixSize);
}

TSegmentEngine::~TSegmentEngine() {
    fCipher->Burn();
    SecureZero(fStream.get(), kSegmentPlain);
}

void TSegmentEngine::MakeIv(uint32_t Index, bool Last, uint8_t* Iv) const {
    std::memcpy(Iv, fNonce, kNoncePrefixSize);
    store_be32(Iv + 7, Index);
    Iv[11] = Last ? 1 : 0;
    store_be32(Iv + 12, 0);
}

void TSegmentEngine::Crypt(const uint8_t* Iv, const uint8_t* In, size_t Size, uint8_t* Out) {
    // Every counter block of the segment, encrypted in one batch call, so that the cipher's
    // many-block code (AES-NI/VAES, SIMD Serpent) does the work.
    const uint32_t blocks = static_cast<uint32_t>((Size + 15) / 16);
    uint8_t* ks = fStream.get();
    const uint32_t base = load_be32(Iv + 12);
    for (uint32_t j = 0; j < blocks; ++j) {
        std::memcpy(ks + 16 * j, Iv, 12);
        store_be32(ks + 16 * j + 12, base + j);
    }
    if (blocks)
        fCipher->EncryptBlocks(ks, ks, blocks);
    size_t i = 0;
    for (; i + 8 <= Size; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, In + i, 8);
        std::memcpy(&b, ks + i, 8);
        a ^= b;
        std::memcpy(Out + i, &a, 8);
    }
    for (; i < Size; ++i)
        Out[i] = In[i] ^ ks[i];
}

void TSegmentEngine::MakeTag(const uint8_t* Iv, const uint8_t* Data, size_t Size, uint8_t* Tag) {
    uint8_t full[64];
    fMac->Start();
    fMac->Update(Iv, 16);
    fMac->Update(Data, Size);
    fMac->Finish(full);
    std::memcpy(Tag, full, kTagSize);
    SecureZero(full, sizeof full);
}

void TSegmentEngine::Seal(uint32_t Index, bool Last, const uint8_t* In, size_t Size, uint8_t* Out, uint8_t* Tag) {
    uint8_t iv[16];
    MakeIv(Index, Last, iv);
    Crypt(iv, In, Size, Out);
    MakeTag(iv, Out, Size, Tag);
}

bool TSegmentEngine::Open(uint32_t Index, bool Last, const uint8_t* In, size_t Size, const uint8_t* Tag,
                          uint8_t* Out) {
    uint8_t iv[16], tag[kTagSize];
    MakeIv(Index, Last, iv);
    MakeTag(iv, In, Size, tag);
    if (!SameBytes(tag, Tag, kTagSize))
        return false;
    Crypt(iv, In, Size, Out);
    return true;
}

unsigned WorkerCount() { return std::max(1u, UsableCpuCount()); }

bool Encrypt(TStream& In, int64_t SizeHint, const TKeyBytes& Passphrase, const TWriteChoice& Choice,
             TKeyStretchCache* Cache, const TStreamHooks& Hooks) {
    const TDCP_cipherclass* cipher = CipherForId(Choice.CipherId);
    const TDCP_hashclass* hash = HashForId(Choice.HashId);
    if (!cipher || !hash)
        throw EFileJob(TJobFailure::Other,
                       "the authenticated format allows only " + AllowedChoicesText());
    THeader h;
    h.CipherId = Choice.CipherId;
    h.HashId = Choice.HashId;
    h.Argon2 = Choice.Argon2;
    h.Argon2.MemoryKiB = std::max(h.Argon2.MemoryKiB, kMinWriterMemoryKiB);
    if (Cache)
        Cache->WriterSalt(h.ArgonSalt);
    else
        SecureRandomBytes(h.ArgonSalt, kArgonSaltSize);
    SecureRandomBytes(h.StreamSalt, kStreamSaltSize);
    SecureRandomBytes(h.NoncePrefix, kNoncePrefixSize);
    uint8_t header[kHeaderSize];
    h.Store(header);

    TFileKeys keys;
    {
        const TKeyBytes ikm = StretchedKey(Passphrase, h, Cache);
        ComputeKeyCheck(*hash, ikm, header, h.KeyCheck);
        h.Store(header);
        keys = DeriveFileKeys(*hash, ikm, h.StreamSalt, header);
    }
    ScrubStack();

    const TShape shape = ShapeFor(
        SizeHint < 0 ? 0 : std::max<uint64_t>(1, (static_cast<uint64_t>(SizeHint) + kSegmentPlain - 1) / kSegmentPlain));
    const size_t perBatch = shape.perBatch;
    // The batches outlive the threads that work on them.
    TBatch batches[3] = {TBatch(perBatch), TBatch(perBatch), TBatch(perBatch)};
    TSegmentWorkers pool(shape.workers, EngineMaker(h, keys));
    TWorkerThread writer;
    TLookahead input(In);
    uint64_t index = 0;
    int64_t consumed = 0;
    bool ended = false;

    TBatchSteps steps;
    // Fills a batch with plaintext segments; the one after which the input ends is the last.
    steps.fill = [&](TBatch& b) {
        b.count = 0;
        b.first = index;
        b.sizes.assign(perBatch, 0);
        b.last.assign(perBatch, 0);
        while (!ended && b.count < perBatch) {
            if (index >= kMaxSegments)
                throw EFileJob(TJobFailure::Other, "the input is too large for the authenticated format");
            const size_t n = input.Read(b.Segment(b.count), kSegmentPlain);
            ended = input.AtEnd();
            b.sizes[b.count] = static_cast<uint32_t>(n);
            b.last[b.count] = ended ? 1 : 0;
            consumed += static_cast<int64_t>(n);
            ++b.count;
            ++index;
        }
        b.Touch(b.count);
        b.inputBytes = consumed;
    };
    steps.more = [&] { return !ended; };
    steps.work = [](TSegmentEngine& engine, TBatch& b, size_t i) {
        uint8_t* s = b.Segment(i);
        engine.Seal(static_cast<uint32_t>(b.first + i), b.last[i] != 0, s, b.sizes[i], s, s + b.sizes[i]);
    };
    steps.open = [&]() -> TStream& {
        TStream& out = Hooks.OpenOutput();
        out.WriteBuffer(header, kHeaderSize);
        return out;
    };
    // Every segment but the file's last is stored whole, so a batch is one run of bytes.
    steps.write = [](TStream& out, TBatch& b, size_t n) {
        size_t bytes = 0;
        for (size_t i = 0; i < n; ++i)
            bytes += b.sizes[i] + kTagSize;
        if (bytes)
            out.WriteBuffer(b.Segment(0), static_cast<uint32_t>(bytes));
    };
    return RunBatches(batches, pool, writer, steps, Hooks);
}

bool Decrypt(TStream& In, const uint8_t* Head, size_t HeadSize, int64_t FileSize, const TKeyBytes& Passphrase,
             uint64_t MemoryLimitKiB, TKeyStretchCache* Cache, const TStreamHooks& Hooks) {
    // The header and the smallest possible body (one empty segment's tag), so that a short
    // file is "cut short" before anything else is looked at.
    uint8_t first[kMinFileSize];
    size_t have = std::min(HeadSize, sizeof first);
    if (have)
        std::memcpy(first, Head, have);
    TLookahead input(In);
    if (HeadSize > have)
        input.Unread(Head + have, HeadSize - have);
    have += input.Read(first + have, sizeof first - have);
    const int64_t size = FileSize >= 0 ? FileSize : (have < kMinFileSize ? static_cast<int64_t>(have) : INT64_MAX);
    const THeader h = CheckHeader(first, have, size, MemoryLimitKiB);
    const TDCP_hashclass& hash = *HashForId(h.HashId);

    TFileKeys keys;
    {
        const TKeyBytes ikm = StretchedKey(Passphrase, h, Cache);
        uint8_t check[kKeyCheckSize];
        ComputeKeyCheck(hash, ikm, first, check);
        const bool right = SameBytes(check, h.KeyCheck, kKeyCheckSize);
        if (!right)
            Fail(TProblem::WrongPassphrase, "wrong passphrase (or a damaged header)");
        keys = DeriveFileKeys(hash, ikm, h.StreamSalt, first);
    }
    ScrubStack();
    input.Unread(first + kHeaderSize, kMinFileSize - kHeaderSize);

    const TShape shape = ShapeFor(
        FileSize < 0 ? 0 : static_cast<uint64_t>(FileSize - static_cast<int64_t>(kHeaderSize) - 1) / kSegmentStored + 1);
    const size_t perBatch = shape.perBatch;
    // The batches outlive the threads that work on them.
    TBatch batches[3] = {TBatch(perBatch), TBatch(perBatch), TBatch(perBatch)};
    TSegmentWorkers pool(shape.workers, EngineMaker(h, keys));
    TWorkerThread writer;
    uint64_t index = 0;
    int64_t consumed = static_cast<int64_t>(kHeaderSize);
    bool ended = false;

    TBatchSteps steps;
    steps.fill = [&](TBatch& b) {
        b.count = 0;
        b.first = index;
        b.sizes.assign(perBatch, 0);
        b.last.assign(perBatch, 0);
        b.ok.assign(perBatch, 0);
        b.cutShort = false;
        while (!ended && b.count < perBatch) {
            const size_t n = input.Read(b.Segment(b.count), kSegmentStored);
            ended = input.AtEnd();
            // Only the last piece can be this short; more segments than an index can number
            // cannot be a file either. Raised in order, after the segments before it.
            if (n < kTagSize || index >= kMaxSegments) {
                b.cutShort = true;
                ended = true;
                break;
            }
            b.sizes[b.count] = static_cast<uint32_t>(n - kTagSize);
            b.last[b.count] = ended ? 1 : 0;
            consumed += static_cast<int64_t>(n);
            ++b.count;
            ++index;
        }
        b.Touch(b.count);
        b.inputBytes = consumed;
    };
    steps.more = [&] { return !ended; };
    steps.work = [](TSegmentEngine& engine, TBatch& b, size_t i) {
        uint8_t* s = b.Segment(i);
        b.ok[i] = engine.Open(static_cast<uint32_t>(b.first + i), b.last[i] != 0, s, b.sizes[i], s + b.sizes[i], s) ? 1 : 0;
    };
    steps.verified = [](TBatch& b) {
        size_t n = 0;
        while (n < b.count && b.ok[n])
            ++n;
        return n;
    };
    steps.open = [&]() -> TStream& { return Hooks.OpenOutput(); };
    steps.write = [](TStream& out, TBatch& b, size_t n) {
        for (size_t i = 0; i < n; ++i)
            out.WriteBuffer(b.Segment(i), b.sizes[i]);
    };
    steps.fail = [](TBatch& b, size_t i) {
        if (i == b.count && b.cutShort)
            Fail(TProblem::CutShort, "the encrypted file is cut short");
        const uint64_t at = kHeaderSize + (b.first + i) * kSegmentStored;
        if (b.last[i])
            Fail(TProblem::Damaged, "the encrypted file is damaged or cut short");
        Fail(TProblem::Damaged, "the encrypted file is damaged at byte " + std::to_string(at));
    };
    return RunBatches(batches, pool, writer, steps, Hooks);
}

}  // namespace auth
