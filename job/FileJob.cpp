#include "job/FileJob.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "crypto/cipher/blockcipher.h"
#include "job/OutputFile.h"
#include "job/Pipeline.h"
#include "platform/CodePage.h"
#include "platform/CpuBudget.h"
#include "platform/Random.h"
#include "platform/SecureWipe.h"
#include "platform/Streams.h"
#include "verdict/Verdict.h"

namespace {

constexpr uint32_t kSaltSize = 8;

[[noreturn]] void Unreadable(const std::string& name, int err) {
    throw EFileJob(TJobFailure::InputUnreadable, "cannot read input file " + Quoted(name) + ": " + std::strerror(err));
}

// The input, and whether its size is known before it is read: a named input is a regular file,
// whose size is; a descriptor (standard input, which may be a pipe) is read until it ends.
struct TJobInput {
    std::unique_ptr<TFileStream> stream;  // null after a check that did not open it
    struct stat st {};
    bool sizeKnown = false;
};

TJobInput OpenInput(const TFileJobParams& params, bool open) {
    TJobInput in;
    const std::string& name = params.InputFile;
    if (params.InputFd >= 0) {
        if (::fstat(params.InputFd, &in.st) != 0)
            Unreadable(name, errno);
        if (open) {
            const int fd = ::fcntl(params.InputFd, F_DUPFD_CLOEXEC, 0);
            if (fd < 0)
                Unreadable(name, errno);
            in.stream = std::make_unique<TFileStream>(fd, name);
        }
        return in;
    }
    // A named input must be a regular file: a named pipe would wait for a writer and a device
    // such as /dev/zero would never end. Standard input ('-', above) is the way to stream.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        Unreadable(name, errno);
    in.stream = std::make_unique<TFileStream>(fd, name);
    if (::fstat(fd, &in.st) != 0)
        Unreadable(name, errno);
    if (S_ISDIR(in.st.st_mode))
        throw EFileJob(TJobFailure::InputNotSupported, "input " + Quoted(name) + " is a folder, not a file");
    if (!S_ISREG(in.st.st_mode))
        throw EFileJob(TJobFailure::InputNotSupported, "input " + Quoted(name) +
                                                           " is not a regular file (pipes and devices are read "
                                                           "only as standard input, '-')");
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    in.sizeKnown = true;
    if (!open)
        in.stream.reset();
    return in;
}

// Where the output goes: a named file under the output policy, or a descriptor written in place.
struct TJobTarget {
    std::unique_ptr<TJobOutput> named;
    std::unique_ptr<TFileStream> direct;

    TJobTarget(const TFileJobParams& params, const struct stat& input, bool open) {
        if (params.OutputFd < 0) {
            // A new plaintext is no more readable than the encrypted file it comes from.
            named = std::make_unique<TJobOutput>(params.OutputFile, input, params.ReplaceExisting,
                                                 params.ModeEncrypt || !S_ISREG(input.st_mode)
                                                     ? TNewOutputMode::Umask
                                                     : TNewOutputMode::LikeInput);
            return;
        }
        struct stat st {};
        if (::fstat(params.OutputFd, &st) != 0)
            throw EFileJob(TJobFailure::OutputUnwritable,
                           "cannot write output file " + Quoted(params.OutputFile) + ": " + std::strerror(errno));
        if (S_ISREG(st.st_mode) && st.st_dev == input.st_dev && st.st_ino == input.st_ino)
            throw EFileJob(TJobFailure::SameFile, "input and output are the same file: " + Quoted(params.OutputFile));
        if (!open)
            return;
        const int fd = ::fcntl(params.OutputFd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            throw EFileJob(TJobFailure::OutputUnwritable,
                           "cannot write output file " + Quoted(params.OutputFile) + ": " + std::strerror(errno));
        direct = std::make_unique<TFileStream>(fd, params.OutputFile);
    }

    TFileStream* Open(const std::function<bool()>& stop) { return named ? named->Open(stop) : direct.get(); }
    void Commit() {
        if (named)
            named->Commit();
        else
            direct.reset();
    }
    void Discard() {
        if (named)
            named->Discard();
    }
};

// A further instance of a block cipher's class, for decrypting on another core.
std::unique_ptr<TDCP_blockcipher> NewTwin(const TDCP_blockcipher& cipher) {
    return std::unique_ptr<TDCP_blockcipher>(static_cast<TDCP_blockcipher*>(cipher.ClassType().Create()));
}

// Everything the job must leave clean, whichever way it ends.
struct TJobSecrets {
    TDCP_cipher& cipher;
    TDCP_hash& hash;
    std::u16string& passphrase;
    std::vector<uint8_t> digest;
    std::string passBytes;
    std::vector<std::unique_ptr<TDCP_blockcipher>> helpers;

    ~TJobSecrets() {
        SecureZero(digest.data(), digest.size());
        SecureZero(passBytes.data(), passBytes.capacity());
        SecureZero(passphrase.data(), passphrase.capacity() * sizeof(char16_t));
        cipher.Burn();
        for (auto& h : helpers)
            h->Burn();
        hash.Burn();
        ScrubStack();
    }
};

}  // namespace

uint32_t HeaderSize(const TDCP_cipher& Cipher) {
    return kSaltSize + static_cast<uint32_t>(Cipher.ClassType().GetBlockSize() / 8);
}

uint32_t JobKeyBits(const TDCP_cipher& Cipher, const TDCP_hash& Hash) {
    return static_cast<uint32_t>(std::min(Cipher.MaxKeySize(), Hash.HashSize()));
}

void CheckFileJob(const TFileJobParams& Params) {
    const TJobInput input = OpenInput(Params, false);
    TJobTarget output(Params, input.st, false);
}

void JobPassphraseBytes(const std::u16string& Passphrase, const std::string& CodePage, std::string& Out) {
    if (Passphrase.empty())
        throw EFileJob(TJobFailure::Passphrase, "the passphrase is empty");
    try {
        Out = WideToAnsi(Passphrase, CodePage);
    } catch (const Exception&) {
        throw EFileJob(TJobFailure::CodePage,
                       "unknown code page " + Quoted(CodePage.empty() ? SystemCodePage() : CodePage));
    }
}

TJobOutcome RunFileJob(TFileJobParams Params, TDCP_cipher& Cipher, TDCP_hash& Hash) {
    TJobSecrets secrets{Cipher, Hash, Params.Passphrase, {}, {}, {}};
    secrets.passBytes.reserve(Params.Passphrase.size() * 4 + 16);

    JobPassphraseBytes(Params.Passphrase, Params.CodePage, secrets.passBytes);
    SecureZero(Params.Passphrase.data(), Params.Passphrase.capacity() * sizeof(char16_t));

    TJobInput in = OpenInput(Params, true);
    std::unique_ptr<TFileStream>& input = in.stream;
    TJobTarget output(Params, in.st, true);

    TDCP_blockcipher* block = AsBlockCipher(Cipher);
    const uint32_t blockBytes = block ? static_cast<uint32_t>(block->BlockSize() / 8) : 0;
    const int64_t inputSize = in.sizeKnown ? static_cast<int64_t>(in.st.st_size) : -1;
    uint8_t salt[kSaltSize];
    std::vector<uint8_t> iv(blockBytes);
    const std::function<bool()> stop = [&Cipher] { return Cipher.CancelByCallingThread(); };

    try {
        // The header: made up when encrypting, read when decrypting.
        if (Params.ModeEncrypt) {
            SecureRandomBytes(salt, kSaltSize);
            SecureRandomBytes(iv.data(), iv.size());
        } else {
            // Read first, so that a pipe tells its length only as far as the header goes.
            const uint32_t headerBytes = kSaltSize + blockBytes;
            std::vector<uint8_t> header(headerBytes);
            const uint32_t got = ReadFully(*input, header.data(), headerBytes, stop);
            if (Cipher.CancelByCallingThread())
                return TJobOutcome::Cancelled;
            if (got < headerBytes)
                throw EFileJob(TJobFailure::InputTooShort, "encrypted file " + Quoted(Params.InputFile) +
                                                               " is shorter than its header (" + std::to_string(got) +
                                                               " bytes; " + Cipher.Algorithm() + " needs at least " +
                                                               std::to_string(headerBytes) + ")");
            std::memcpy(salt, header.data(), kSaltSize);
            if (blockBytes != 0)  // RC4 has no IV, and an empty vector may have no address
                std::memcpy(iv.data(), header.data() + kSaltSize, blockBytes);
        }

        // The key: derived, then the passphrase bytes are wiped at once.
        secrets.digest.assign(static_cast<size_t>(Hash.HashSize() / 8), 0);
        Hash.Init();
        Hash.Update(salt, kSaltSize);
        Hash.UpdateStr(secrets.passBytes);
        SecureZero(secrets.passBytes.data(), secrets.passBytes.capacity());
        Hash.Final(secrets.digest.data());
        const int64_t expected = in.sizeKnown ? inputSize - input->Position() : -1;
        Cipher.Init(secrets.digest.data(), JobKeyBits(Cipher, Hash), block ? iv.data() : nullptr);
        if (block)
            block->SetCipherMode(cmCBC);
        // Decryption that spans more than one piece of work runs on every core the process may
        // use (no more than there are pieces), each with an instance keyed the same way; an input
        // of unknown size on two.
        const int64_t unit = PipelineShapeFor(Cipher, expected).Unit;
        if (!Params.ModeEncrypt && block && (expected < 0 || expected > unit)) {
            const int64_t cores =
                expected < 0 ? 2 : std::min<int64_t>(UsableCpuCount(), (expected + unit - 1) / unit);
            for (int64_t k = 1; k < cores; ++k) {
                std::unique_ptr<TDCP_blockcipher> helper = NewTwin(*block);
                helper->Init(secrets.digest.data(), JobKeyBits(Cipher, Hash), iv.data());
                helper->SetCipherMode(cmCBC);
                secrets.helpers.push_back(std::move(helper));
            }
        }
        SecureZero(secrets.digest.data(), secrets.digest.size());
        ScrubStack();

        // Only now is anything created.
        TFileStream* target = output.Open(stop);
        if (!target)  // stopped while waiting for a reader of a named pipe
            return TJobOutcome::Cancelled;
        if (Params.ModeEncrypt) {
            target->WriteBuffer(salt, kSaltSize);
            target->WriteBuffer(iv.data(), blockBytes);
        }
        TPipelineHooks hooks;
        hooks.OnBytesDone = Params.OnBytesDone;
        if (!Params.ModeEncrypt && (Params.RefuseNoise || Params.OnNoise)) {
            hooks.OnFirstUnit = [&Params](const uint8_t* plain, uint32_t n) {
                if (JudgeDecryption(plain, std::min<size_t>(n, kVerdictHeadBytes), false).Kind != TVerdictKind::Noise)
                    return;
                if (!Params.RefuseNoise) {
                    Params.OnNoise();
                    return;
                }
                throw EFileJob(TJobFailure::LooksLikeNoise,
                               Quoted(Params.InputFile) +
                                   " decrypts to what looks like random bytes: the passphrase, cipher or hash is "
                                   "probably wrong; nothing was written");
            };
        }
        // The engine's chunk sizes ignore how the input arrives: a descriptor is read until a read
        // returns 0 with no stop requested.
        std::vector<TDCP_cipher*> helpers;
        for (auto& h : secrets.helpers)
            helpers.push_back(h.get());
        const int64_t done = RunPipeline(Cipher, helpers, Params.ModeEncrypt, *input, *target, expected, hooks);

        // A stop asked for at any moment before the commit leaves the output as it was: until
        // then nothing says the data was complete.
        if (Cipher.CancelByCallingThread()) {
            output.Discard();
            return TJobOutcome::Cancelled;
        }
        // The input must end where its size said, and be the same file at the end: one that grew,
        // whose size says nothing (the system's /proc and /sys files report 0), or that was
        // rewritten in place (same size, new times) would give an output of none of its versions.
        if (in.sizeKnown) {
            struct stat after {};
            uint8_t probe;
            if (done != expected || ::fstat(input->Handle(), &after) != 0 || after.st_size != inputSize ||
                after.st_mtim.tv_sec != in.st.st_mtim.tv_sec || after.st_mtim.tv_nsec != in.st.st_mtim.tv_nsec ||
                after.st_ctim.tv_sec != in.st.st_ctim.tv_sec || after.st_ctim.tv_nsec != in.st.st_ctim.tv_nsec ||
                input->Read(&probe, 1) != 0)
                throw EFileJob(TJobFailure::InputChanged,
                               "the input file " + Quoted(Params.InputFile) + " changed while it was read");
        }
        input.reset();
        output.Commit();
        return TJobOutcome::Completed;
    } catch (const EWriteError& e) {
        throw EFileJob(TJobFailure::OutputUnwritable,
                       "cannot write output file " + Quoted(Params.OutputFile) + ": " + std::strerror(e.ErrorCode()));
    } catch (const EReadError& e) {
        throw EFileJob(TJobFailure::InputUnreadable, "cannot read input file " + Quoted(Params.InputFile) + ": " +
                                                         (e.ErrorCode() ? std::strerror(e.ErrorCode()) : e.what()));
    }
}
