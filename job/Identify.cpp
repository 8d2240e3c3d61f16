// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/Identify.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <exception>
#include <cerrno>
#include <cstring>
#include <memory>

#include "crypto/cipher/blockcipher.h"
#include "job/AuthenticatedFormat.h"
#include "job/FileJob.h"
#include "job/LegacyFormat.h"
#include "platform/CodePage.h"
#include "platform/CpuBudget.h"
#include "platform/WorkerThread.h"
#include "platform/SecureWipe.h"
#include "verdict/RepeatedBlock.h"
#include "platform/Streams.h"

namespace {

constexpr size_t kSaltBytes = kLegacySaltSize;
// 8 + 16 = 24. Reading for the longest header leaves a full kVerdictHeadBytes after a shorter one
// too; DecryptAndJudge ignores the surplus.
constexpr size_t kLongestHeader = kSaltBytes + 16;

// Decrypts what follows the cipher's header with the key taken from digest, judges it, and
// leaves the cipher burned and plain wiped. plain is a buffer of kVerdictHeadBytes reused from
// call to call.
TVerdict DecryptAndJudge(const uint8_t* file, size_t size, TDCP_cipher& cipher, const uint8_t* digest,
                         uint32_t keyBits, bool describe, std::vector<uint8_t>& plain) {
    const uint32_t header = HeaderSize(cipher);
    if (size <= header)
        return TVerdict{};
    const size_t n = std::min(size - header, kVerdictHeadBytes);
    TDCP_blockcipher* block = AsBlockCipher(cipher);
    struct TBurn {
        TDCP_cipher& c;
        uint8_t* p;
        size_t n;
        ~TBurn() {
            c.Burn();
            SecureZero(p, n);
        }
    } burn{cipher, plain.data(), n};
    cipher.Init(digest, keyBits, block ? file + kSaltBytes : nullptr);
    if (block)
        block->SetCipherMode(cmCBC);
    // One engine call over the head, as the job makes for its first chunk: block ciphers decrypt
    // whole blocks in CBC and a short tail the way the job does, RC4 starts where the job starts.
    cipher.Decrypt(file + header, plain.data(), static_cast<uint32_t>(n));
    TVerdict verdict = JudgeDecryption(plain.data(), n, false);
    if (describe && verdict.Plausible)
        verdict = JudgeDecryption(plain.data(), n, true);
    return verdict;
}

// Everything identify must leave clean.
struct TIdentifySecrets {
    TSecretBytes passBytes;
    TSecretBytes digest;
    std::vector<uint8_t> plain = std::vector<uint8_t>(kVerdictHeadBytes);
    ~TIdentifySecrets() {
        SecureZero(plain.data(), plain.size());
        ScrubStack();
    }
};

}  // namespace

std::vector<uint8_t> ReadEncryptedHead(const std::string& FileName) {
    // Like the job's input, a regular file: a named pipe would wait for a writer forever and a
    // device is no encrypted file.
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw EFileJob(TJobFailure::InputUnreadable,
                       "cannot read input file " + Quoted(FileName) + ": " + std::strerror(errno));
    TFileStream file(fd, FileName);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw EFileJob(TJobFailure::InputUnreadable,
                       "cannot read input file " + Quoted(FileName) + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        throw EFileJob(TJobFailure::InputNotSupported, "input " + Quoted(FileName) + " is a folder, not a file");
    if (!S_ISREG(st.st_mode))
        throw EFileJob(TJobFailure::InputNotSupported,
                       "input " + Quoted(FileName) + " is not a regular file (an encrypted file is read from a file)");
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::vector<uint8_t> head(kLongestHeader + kVerdictHeadBytes);
    try {
        head.resize(ReadFully(file, head.data(), static_cast<uint32_t>(head.size())));
    } catch (const EReadError& e) {
        throw EFileJob(TJobFailure::InputUnreadable,
                       "cannot read input file " + Quoted(FileName) + ": " + std::strerror(e.ErrorCode()));
    }
    return head;
}

TVerdict JudgeEncryptedHead(const void* File, size_t Size, TDCP_cipher& Cipher, TDCP_hash& Hash,
                            std::u16string_view Passphrase, const std::string& CodePage, bool Describe) {
    TIdentifySecrets secrets;
    struct TBurnHash {
        TDCP_hash& h;
        ~TBurnHash() { h.Burn(); }
    } burnHash{Hash};
    secrets.passBytes = JobPassphraseBytes(Passphrase, CodePage);
    const auto* file = static_cast<const uint8_t*>(File);
    if (Size < kSaltBytes) {
        Cipher.Burn();
        return TVerdict{};
    }
    secrets.digest.resize(static_cast<size_t>(Hash.HashSize() / 8));
    LegacyDigest(Hash, file, secrets.passBytes, secrets.digest.data());
    return DecryptAndJudge(file, Size, Cipher, secrets.digest.data(), JobKeyBits(Cipher, Hash), Describe,
                           secrets.plain);
}

std::vector<TIdentifiedPair> IdentifyPairs(const void* File, size_t Size, std::u16string_view Passphrase,
                                           const std::string& CodePage) {
    TIdentifySecrets secrets;
    secrets.passBytes = JobPassphraseBytes(Passphrase, CodePage);
    std::vector<TIdentifiedPair> found;
    if (Size < kSaltBytes)
        return found;
    const auto* file = static_cast<const uint8_t*>(File);
    const std::vector<TDCP_cipherclass>& cipherClasses = CipherClasses();
    const std::vector<TDCP_hashclass>& hashClasses = HashClasses();

    // Every hash's digest once, side by side in one buffer, with its key size per cipher.
    // (Sized before any is computed: growing the buffer later would free a copy unwiped.)
    std::vector<std::unique_ptr<TDCP_hash>> hashes;
    std::vector<size_t> digestAt;
    std::vector<uint32_t> hashBits;
    size_t digestBytes = 0;
    for (const TDCP_hashclass& h : hashClasses) {
        hashes.emplace_back(h.Create());
        digestAt.push_back(digestBytes);
        hashBits.push_back(static_cast<uint32_t>(hashes.back()->HashSize()));
        digestBytes += static_cast<size_t>(hashes.back()->HashSize() / 8);
    }
    secrets.digest.resize(digestBytes);
    for (size_t h = 0; h < hashes.size(); ++h)
        LegacyDigest(*hashes[h], file, secrets.passBytes, secrets.digest.data() + digestAt[h]);
    secrets.passBytes.clear();

    // The pairs spread over the processors this process may use: each worker takes the next pair
    // not yet taken, with cipher instances (made when first needed: pairs go cipher by cipher) and
    // a buffer of its own; verdicts land at the pair's index, so the order of equal scores stays
    // the registry's.
    const size_t pairs = hashClasses.size() * cipherClasses.size();
    std::vector<TVerdict> verdicts(pairs);
    std::atomic<size_t> next{0};
    auto work = [&](std::vector<uint8_t>& plain) {
        std::vector<std::unique_ptr<TDCP_cipher>> ciphers(cipherClasses.size());
        for (size_t taken; (taken = next.fetch_add(1)) < pairs;) {
            const size_t c = taken / hashClasses.size(), h = taken % hashClasses.size();
            const size_t pair = h * cipherClasses.size() + c;
            if (!ciphers[c])
                ciphers[c].reset(cipherClasses[c].Create());
            const uint32_t keyBits = static_cast<uint32_t>(std::min<int64_t>(ciphers[c]->MaxKeySize(), hashBits[h]));
            verdicts[pair] =
                DecryptAndJudge(file, Size, *ciphers[c], secrets.digest.data() + digestAt[h], keyBits, true, plain);
        }
    };
    const size_t workers = std::min<size_t>(UsableCpuCount(), pairs);
    std::vector<std::vector<uint8_t>> buffers(workers - 1, std::vector<uint8_t>(kVerdictHeadBytes));
    struct TWipeBuffers {
        std::vector<std::vector<uint8_t>>& b;
        ~TWipeBuffers() {
            for (auto& v : b)
                SecureZero(v.data(), v.size());
        }
    } wipeBuffers{buffers};
    std::vector<std::unique_ptr<TWorkerThread>> threads;
    for (size_t w = 0; w + 1 < workers; ++w) {
        threads.push_back(std::make_unique<TWorkerThread>());
        threads.back()->Post([&work, &buffers, w] { work(buffers[w]); });
    }
    std::exception_ptr error;
    try {
        work(secrets.plain);
    } catch (...) {
        error = std::current_exception();
        next = pairs;
    }
    for (auto& t : threads) {
        try {
            t->Wait();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);

    for (size_t pair = 0; pair < pairs; ++pair)
        if (verdicts[pair].Plausible)
            found.push_back({&cipherClasses[pair % cipherClasses.size()], &hashClasses[pair / cipherClasses.size()],
                             std::move(verdicts[pair])});
    std::stable_sort(found.begin(), found.end(), [](const TIdentifiedPair& a, const TIdentifiedPair& b) {
        return a.Verdict.Score > b.Verdict.Score;
    });
    return found;
}

// A false result promises enough bytes only after an 8-byte header; a 24-byte header leaves 16
// fewer.
bool TooShortToJudge(size_t Size) { return Size < kSaltBytes + kVerdictMinBytes; }

std::optional<TAuthenticatedInput> RecordedChoices(const void* Head, size_t Size, int64_t FileSize) {
    if (!auth::HasMagic(Head, Size))
        return std::nullopt;
    TAuthenticatedInput found;
    try {
        const std::optional<auth::TFileInfo> info =
            auth::DescribeFile(static_cast<const uint8_t*>(Head), Size, FileSize);
        if (!info)
            return std::nullopt;
        found.Cipher = auth::CipherForId(info->Header.CipherId);
        found.Hash = auth::HashForId(info->Header.HashId);
        found.MemoryNeededKiB = info->MemoryNeededKiB;
        found.Text = "authenticated file: cipher " + info->Cipher + ", hash " + info->Hash;
    } catch (const auth::EAuthFile& e) {
        found = TAuthenticatedInput{};
        found.Text = std::string("authenticated file: ") + e.what();
    }
    return found;
}

std::optional<TAuthenticatedInput> RecordedChoices(const std::string& FileName) {
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct TClose {
        int fd;
        ~TClose() { ::close(fd); }
    } close{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    uint8_t head[auth::kHeaderSize];
    size_t got = 0;
    while (got < sizeof head) {
        const ssize_t n = ::pread(fd, head + got, sizeof head - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    return RecordedChoices(head, got, static_cast<int64_t>(st.st_size));
}

std::string DamagedBodyDescription(const std::vector<uint8_t>& Head) {
    // From the end of the longest header on: the body for every cipher.
    if (Head.size() <= kLongestHeader)
        return {};
    return ConstantBodyDescription(Head.data() + kLongestHeader, Head.size() - kLongestHeader);
}
