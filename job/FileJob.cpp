// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/FileJob.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "crypto/cipher/blockcipher.h"
#include "job/AuthenticatedFormat.h"
#include "job/OutputFile.h"
#include "job/Passphrase.h"
#include "job/Pipeline.h"
#include "platform/CodePage.h"
#include "platform/CpuBudget.h"
#include "platform/Random.h"
#include "platform/SecureWipe.h"
#include "platform/Streams.h"
#include "verdict/Verdict.h"

namespace {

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
    TSecretText& passphrase;
    TSecretBytes digest;
    TSecretBytes passBytes;
    std::vector<std::unique_ptr<TDCP_blockcipher>> helpers;

    ~TJobSecrets() {
        passphrase.clear();
        cipher.Burn();
        for (auto& h : helpers)
            h->Burn();
        hash.Burn();
        ScrubStack();
    }
};

}  // namespace

void CheckFileJob(const TFileJobParams& Params) {
    const TJobInput input = OpenInput(Params, false);
    TJobTarget output(Params, input.st, false);
}

namespace {

// The first bytes of an input to decrypt, to tell the formats apart: read in place from a file
// (the job reads it again from where it stands), taken from a pipe (and then handed on).
struct TInputHead {
    std::vector<uint8_t> bytes;
    bool consumed = false;
};

TInputHead PeekInput(const TFileJobParams& params) {
    TJobInput in = OpenInput(params, true);
    TInputHead head;
    head.bytes.resize(sizeof auth::kMagic);
    const int fd = in.stream->Handle();
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= 0) {
        size_t got = 0;
        while (got < head.bytes.size()) {
            const ssize_t n = ::pread(fd, head.bytes.data() + got, head.bytes.size() - got, at + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                Unreadable(params.InputFile, errno);
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
        }
        head.bytes.resize(got);
    } else {
        head.bytes.resize(ReadFully(*in.stream, head.bytes.data(), static_cast<uint32_t>(head.bytes.size())));
        head.consumed = true;
    }
    return head;
}

// A sink for a check that writes nothing.
class TNullStream : public TStream {
public:
    uint32_t Read(void*, uint32_t) override { return 0; }
    uint32_t Write(const void*, uint32_t Count) override { return Count; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    void SetSize(int64_t) override {}
};

TJobOutcome RunAuthenticatedJob(TFileJobParams& Params, TDCP_cipher& Cipher, TDCP_hash& Hash, const TInputHead* head) {
    struct TBurn {
        TDCP_cipher& cipher;
        TDCP_hash& hash;
        TSecretText& passphrase;
        ~TBurn() {
            passphrase.clear();
            cipher.Burn();
            hash.Burn();
            ScrubStack();
        }
    } burn{Cipher, Hash, Params.Passphrase};

    auth::TWriteChoice choice;
    if (Params.ModeEncrypt) {
        choice.CipherId = auth::IdOfCipher(Cipher.Id());
        choice.HashId = auth::IdOfHash(Hash.Id());
        if (!choice.CipherId || !choice.HashId || !AsBlockCipher(Cipher))
            throw EFileJob(TJobFailure::Other, "the authenticated format allows only " + auth::AllowedChoicesText() +
                                                   " (" + Cipher.Algorithm() + " and " + Hash.Algorithm() +
                                                   " are for the legacy format)");
        choice.Argon2 = Params.KeyStretching;
    }
    const TKeyBytes passphrase = NormalizedPassphrase(Params.Passphrase.view());
    Params.Passphrase.clear();

    TJobInput in = OpenInput(Params, true);
    std::unique_ptr<TJobTarget> output;
    TNullStream nothing;
    if (!Params.VerifyOnly)
        output = std::make_unique<TJobTarget>(Params, in.st, true);
    const int64_t size = in.sizeKnown ? static_cast<int64_t>(in.st.st_size) - in.stream->Position() : -1;

    // Stopped while the output waited for a reader (a named pipe).
    struct TStoppedOpening {};
    auth::TStreamHooks hooks;
    hooks.OpenOutput = [&]() -> TStream& {
        if (!output)
            return nothing;
        TFileStream* target = output->Open([&Cipher] { return Cipher.CancelByCallingThread(); });
        if (!target)
            throw TStoppedOpening{};
        return *target;
    };
    hooks.Cancelled = [&] { return Cipher.CancelByCallingThread(); };
    hooks.Progress = [&](int64_t done) {
        if (size > 0 && Cipher.OnProgressEvent())
            Cipher.OnProgressEvent()(&Cipher, static_cast<int32_t>(std::min<int64_t>(100, done * 100 / size)));
        else if (size < 0 && Params.OnBytesDone)
            Params.OnBytesDone(done);
    };
    try {
        bool completed;
        if (Params.ModeEncrypt) {
            completed = auth::Encrypt(*in.stream, size, passphrase, choice, Params.KeyCache.get(), hooks);
        } else {
            const bool consumed = head && head->consumed;
            completed = auth::Decrypt(*in.stream, consumed ? head->bytes.data() : nullptr,
                                      consumed ? head->bytes.size() : 0,
                                      size < 0 ? -1 : size, passphrase, Params.MemoryLimitKiB,
                                      Params.KeyCache.get(), hooks);
        }
        if (!completed) {
            if (output)
                output->Discard();
            return TJobOutcome::Cancelled;
        }
        in.stream.reset();
        if (output)
            output->Commit();
        return TJobOutcome::Completed;
    } catch (const TStoppedOpening&) {
        return TJobOutcome::Cancelled;
    } catch (const auth::EAuthFile& e) {
        // The reader's message, with the file it is about.
        throw auth::EAuthFile(e.Problem(), Quoted(Params.InputFile) + ": " + e.what());
    } catch (const EWriteError& e) {
        throw EFileJob(TJobFailure::OutputUnwritable,
                       "cannot write output file " + Quoted(Params.OutputFile) + ": " + std::strerror(e.ErrorCode()));
    } catch (const EReadError& e) {
        throw EFileJob(TJobFailure::InputUnreadable, "cannot read input file " + Quoted(Params.InputFile) + ": " +
                                                         (e.ErrorCode() ? std::strerror(e.ErrorCode()) : e.what()));
    }
}

TJobOutcome RunLegacyJob(TFileJobParams& Params, TDCP_cipher& Cipher, TDCP_hash& Hash, const TInputHead* head);

}  // namespace

TJobOutcome RunFileJob(TFileJobParams Params, TDCP_cipher& Cipher, TDCP_hash& Hash) {
    if (Params.ModeEncrypt) {
        if (Params.Format == TFileFormat::Authenticated)
            return RunAuthenticatedJob(Params, Cipher, Hash, nullptr);
        return RunLegacyJob(Params, Cipher, Hash, nullptr);
    }
    if (Params.Passphrase.empty()) {
        Cipher.Burn();
        Hash.Burn();
        throw EFileJob(TJobFailure::Passphrase, "the passphrase is empty");
    }
    TInputHead head;
    try {
        head = PeekInput(Params);
    } catch (...) {
        Params.Passphrase.clear();
        Cipher.Burn();
        Hash.Burn();
        throw;
    }
    if (auth::HasMagic(head.bytes.data(), head.bytes.size()))
        return RunAuthenticatedJob(Params, Cipher, Hash, &head);
    if (Params.VerifyOnly) {
        Params.Passphrase.clear();
        Cipher.Burn();
        Hash.Burn();
        throw EFileJob(TJobFailure::Unsupported, "only authenticated files can be verified: " +
                                                     Quoted(Params.InputFile) + " has no record to check against");
    }
    return RunLegacyJob(Params, Cipher, Hash, &head);
}

namespace {

// Decryption hashes characters the code page cannot hold as "?", as the old systems did; a new
// file is never made with a passphrase that other passphrases would open as well.
void RefuseUnrepresentable(std::u16string_view Passphrase, const std::string& CodePage) {
    const std::string cp = CodePage.empty() ? SystemCodePage() : CodePage;
    if (const std::optional<char32_t> c = FirstUnrepresentable(Passphrase, cp))
        throw EFileJob(TJobFailure::Passphrase, "the passphrase holds the character " + CharacterName(*c) +
                                                    ", which the code page " + cp +
                                                    " cannot represent; choose a passphrase without it");
}

TJobOutcome RunLegacyJob(TFileJobParams& Params, TDCP_cipher& Cipher, TDCP_hash& Hash, const TInputHead* head) {
    TJobSecrets secrets{Cipher, Hash, Params.Passphrase, {}, {}, {}};
    secrets.passBytes = JobPassphraseBytes(Params.Passphrase.view(), Params.CodePage);
    if (Params.ModeEncrypt)
        RefuseUnrepresentable(Params.Passphrase.view(), Params.CodePage);
    Params.Passphrase.clear();

    TJobInput in = OpenInput(Params, true);
    std::unique_ptr<TFileStream>& input = in.stream;
    TJobTarget output(Params, in.st, true);

    TDCP_blockcipher* block = AsBlockCipher(Cipher);
    const uint32_t blockBytes = block ? static_cast<uint32_t>(block->BlockSize() / 8) : 0;
    const int64_t inputSize = in.sizeKnown ? static_cast<int64_t>(in.st.st_size) : -1;
    uint8_t salt[kLegacySaltSize];
    std::vector<uint8_t> iv(blockBytes);
    const std::function<bool()> stop = [&Cipher] { return Cipher.CancelByCallingThread(); };

    try {
        // The header: made up when encrypting, read when decrypting.
        if (Params.ModeEncrypt) {
            SecureRandomBytes(salt, kLegacySaltSize);
            SecureRandomBytes(iv.data(), iv.size());
        } else {
            // Read first, so that a pipe tells its length only as far as the header goes.
            const uint32_t headerBytes = kLegacySaltSize + blockBytes;
            std::vector<uint8_t> header(headerBytes);
            // What telling the formats apart took from a pipe comes first.
            uint32_t got = 0;
            if (head && head->consumed) {
                got = static_cast<uint32_t>(std::min<size_t>(head->bytes.size(), headerBytes));
                std::memcpy(header.data(), head->bytes.data(), got);
            }
            got += ReadFully(*input, header.data() + got, headerBytes - got, stop);
            if (Cipher.CancelByCallingThread())
                return TJobOutcome::Cancelled;
            if (got < headerBytes)
                throw EFileJob(TJobFailure::InputTooShort, "encrypted file " + Quoted(Params.InputFile) +
                                                               " is shorter than its header (" + std::to_string(got) +
                                                               " bytes; " + Cipher.Algorithm() + " needs at least " +
                                                               std::to_string(headerBytes) + ")");
            std::memcpy(salt, header.data(), kLegacySaltSize);
            if (blockBytes != 0)  // RC4 has no IV, and an empty vector may have no address
                std::memcpy(iv.data(), header.data() + kLegacySaltSize, blockBytes);
        }

        // The key: derived, then the passphrase bytes are wiped at once.
        secrets.digest.resize(static_cast<size_t>(Hash.HashSize() / 8));
        LegacyDigest(Hash, salt, secrets.passBytes, secrets.digest.data());
        secrets.passBytes.clear();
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
        secrets.digest.clear();
        ScrubStack();

        // Only now is anything created.
        TFileStream* target = output.Open(stop);
        if (!target)  // stopped while waiting for a reader of a named pipe
            return TJobOutcome::Cancelled;
        if (Params.ModeEncrypt) {
            target->WriteBuffer(salt, kLegacySaltSize);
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

}  // namespace
