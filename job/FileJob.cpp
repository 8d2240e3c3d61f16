#include "job/FileJob.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>
#include <vector>

#include "crypto/cipher/blockcipher.h"
#include "crypto/registry.h"
#include "job/OutputFile.h"
#include "job/Pipeline.h"
#include "platform/CodePage.h"
#include "platform/Random.h"
#include "platform/SecureWipe.h"
#include "platform/Streams.h"

namespace {

constexpr uint32_t kSaltSize = 8;

// Opens the input without blocking (a named pipe would wait for a writer) and accepts only a
// regular file, the one kind whose size is known before it is read.
std::unique_ptr<TFileStream> OpenInput(const std::string& name, struct stat& st) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        throw EFileJob(TJobFailure::InputUnreadable, "cannot read input file " + Quoted(name) + ": " + std::strerror(err));
    }
    auto input = std::make_unique<TFileStream>(fd, name);
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        throw EFileJob(TJobFailure::InputUnreadable, "cannot read input file " + Quoted(name) + ": " + std::strerror(err));
    }
    if (S_ISDIR(st.st_mode))
        throw EFileJob(TJobFailure::InputNotSupported, "input " + Quoted(name) + " is a folder, not a file");
    if (!S_ISREG(st.st_mode))
        throw EFileJob(TJobFailure::InputNotSupported,
                       "input " + Quoted(name) + " is not a regular file (pipes and devices are not read)");
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return input;
}

// The passphrase as the bytes that are hashed, in a buffer reserved once so that no
// reallocation leaves a copy behind.
void PassphraseBytes(const std::u16string& passphrase, const std::string& codepage, std::string& out) {
    try {
        out = WideToAnsi(passphrase, codepage);
    } catch (const Exception&) {
        throw EFileJob(TJobFailure::CodePage,
                       "unknown code page " + Quoted(codepage.empty() ? SystemCodePage() : codepage));
    }
}

// A second instance of the cipher's class for decrypting on two cores, or null when the class is
// not one of the registered ones.
std::unique_ptr<TDCP_blockcipher> NewTwin(const TDCP_cipher& cipher) {
    for (const TDCP_cipherclass& c : CipherClasses()) {
        if (c.GetId() != cipher.Id() || !c.IsBlockCipher())
            continue;
        std::unique_ptr<TDCP_cipher> twin(c.Create());
        if (typeid(*twin) == typeid(cipher))
            return std::unique_ptr<TDCP_blockcipher>(static_cast<TDCP_blockcipher*>(twin.release()));
    }
    return nullptr;
}

// Everything the job must leave clean, whichever way it ends.
struct TJobSecrets {
    TDCP_cipher& cipher;
    TDCP_hash& hash;
    std::u16string& passphrase;
    std::vector<uint8_t> digest;
    std::string passBytes;
    std::unique_ptr<TDCP_blockcipher> twin;

    ~TJobSecrets() {
        SecureZero(digest.data(), digest.size());
        SecureZero(passBytes.data(), passBytes.capacity());
        SecureZero(passphrase.data(), passphrase.capacity() * sizeof(char16_t));
        cipher.Burn();
        if (twin)
            twin->Burn();
        hash.Burn();
        ScrubStack();
    }
};

}  // namespace

uint32_t HeaderSize(const TDCP_cipher& Cipher) {
    auto* block = dynamic_cast<const TDCP_blockcipher*>(&Cipher);
    return kSaltSize + (block ? static_cast<uint32_t>(block->BlockSize() / 8) : 0);
}

uint32_t JobKeyBits(const TDCP_cipher& Cipher, const TDCP_hash& Hash) {
    return static_cast<uint32_t>(std::min(Cipher.MaxKeySize(), Hash.HashSize()));
}

void CheckFileJob(const TFileJobParams& Params) {
    struct stat inputStat{};
    std::unique_ptr<TFileStream> input = OpenInput(Params.InputFile, inputStat);
    TJobOutput output(Params.OutputFile, inputStat, Params.ReplaceExisting);
}

TJobOutcome RunFileJob(TFileJobParams Params, TDCP_cipher& Cipher, TDCP_hash& Hash) {
    TJobSecrets secrets{Cipher, Hash, Params.Passphrase, {}, {}, {}};
    secrets.passBytes.reserve(Params.Passphrase.size() * 4 + 16);

    if (Params.Passphrase.empty())
        throw EFileJob(TJobFailure::Passphrase, "the passphrase is empty");
    PassphraseBytes(Params.Passphrase, Params.CodePage, secrets.passBytes);
    SecureZero(Params.Passphrase.data(), Params.Passphrase.capacity() * sizeof(char16_t));

    struct stat inputStat{};
    std::unique_ptr<TFileStream> input = OpenInput(Params.InputFile, inputStat);
    TJobOutput output(Params.OutputFile, inputStat, Params.ReplaceExisting);

    auto* block = dynamic_cast<TDCP_blockcipher*>(&Cipher);
    const uint32_t blockBytes = block ? static_cast<uint32_t>(block->BlockSize() / 8) : 0;
    const int64_t inputSize = inputStat.st_size;
    uint8_t salt[kSaltSize];
    std::vector<uint8_t> iv(blockBytes);

    try {
        // The header: made up when encrypting, read when decrypting.
        if (Params.ModeEncrypt) {
            SecureRandomBytes(salt, kSaltSize);
            SecureRandomBytes(iv.data(), iv.size());
        } else {
            if (inputSize < static_cast<int64_t>(kSaltSize + blockBytes))
                throw EFileJob(TJobFailure::InputTooShort,
                               "encrypted file " + Quoted(Params.InputFile) + " is shorter than its header (" +
                                   std::to_string(inputSize) + " bytes; " + Cipher.Algorithm() + " needs at least " +
                                   std::to_string(kSaltSize + blockBytes) + ")");
            input->ReadBuffer(salt, kSaltSize);
            input->ReadBuffer(iv.data(), blockBytes);
        }

        // The key: derived, then the passphrase bytes are wiped at once.
        secrets.digest.assign(static_cast<size_t>(Hash.HashSize() / 8), 0);
        Hash.Init();
        Hash.Update(salt, kSaltSize);
        Hash.UpdateStr(secrets.passBytes);
        SecureZero(secrets.passBytes.data(), secrets.passBytes.capacity());
        Hash.Final(secrets.digest.data());
        const int64_t expected = inputSize - input->Position();
        Cipher.Init(secrets.digest.data(), JobKeyBits(Cipher, Hash), block ? iv.data() : nullptr);
        if (block)
            block->SetCipherMode(cmCBC);
        // Decryption that spans more than one piece of work also runs on a second core, with a
        // second instance keyed the same way.
        if (!Params.ModeEncrypt && block && expected > PipelineShapeFor(Cipher, expected).Unit) {
            secrets.twin = NewTwin(Cipher);
            if (secrets.twin) {
                secrets.twin->Init(secrets.digest.data(), JobKeyBits(Cipher, Hash), iv.data());
                secrets.twin->SetCipherMode(cmCBC);
            }
        }
        SecureZero(secrets.digest.data(), secrets.digest.size());
        ScrubStack();

        // Only now is anything created.
        TFileStream& target = output.Open();
        if (Params.ModeEncrypt) {
            target.WriteBuffer(salt, kSaltSize);
            target.WriteBuffer(iv.data(), blockBytes);
        }
        const int64_t done = RunPipeline(Cipher, secrets.twin.get(), Params.ModeEncrypt, *input, target, expected);

        // A cancel that came after the last chunk leaves a complete output.
        if (Cipher.CancelByCallingThread() && done < expected) {
            output.Discard();
            return TJobOutcome::Cancelled;
        }
        struct stat after{};
        if (done != expected || ::fstat(input->Handle(), &after) != 0 || after.st_size != inputSize)
            throw EFileJob(TJobFailure::InputChanged,
                           "the input file " + Quoted(Params.InputFile) + " changed while it was read");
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
