/*
 * Turns one input file into an encrypted or decrypted output file, using the cipher and hash
 * objects the caller supplies. RunFileJob opens the input and then the output, writes or reads the
 * header, derives the key from salt and passphrase, and streams the rest through the cipher. Both
 * directions share this one path, so salt and IV must be read in the order they are written. Read
 * and write errors leave as EFileJob with a cause, while a cancelled job is an ordinary return
 * value.
 */
#include "app/FileJob.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "crypto/cipher/blockcipher.h"
#include "platform/CodePage.h"
#include "platform/Random.h"
#include "platform/SecureWipe.h"
#include "platform/Streams.h"
#include "platform/WriteBehindStream.h"

namespace {

// Part of the file format: encryption writes and decryption reads this many bytes, so another
// value would make existing encrypted files undecryptable.
constexpr uint32_t kSaltSize = 8;

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

std::unique_ptr<TFileStream> OpenInput(const std::string& name) {
    try {
        return std::make_unique<TFileStream>(name, fmOpenRead);
    } catch (const EStreamError& e) {
        throw EFileJob(TJobFailure::InputUnreadable,
                       "cannot read input file " + Quoted(name) + ": " + std::strerror(e.ErrorCode()));
    }
}

// Opens the output without truncating it, refuses it if it is the input under another name
// (another spelling, a symbolic or a hard link), and only then empties it.
std::unique_ptr<TFileStream> CreateOutput(const std::string& name, TFileStream& input) {
    // There is no O_TRUNC here because the name may lead to the input, whose contents would be
    // gone before the comparison below could refuse it.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Saved at once, since building the message may itself change errno.
        int err = errno;
        throw EFileJob(TJobFailure::OutputUnwritable,
                       "cannot create output file " + Quoted(name) + ": " + std::strerror(err));
    }
    auto out = std::make_unique<TFileStream>(fd, name);
    struct stat in{}, o{};
    // Device and inode number together identify a file, whatever path led to it. Both are taken
    // from the open descriptors, so the answer concerns the files actually opened.
    if (::fstat(input.Handle(), &in) == 0 && ::fstat(fd, &o) == 0 && in.st_dev == o.st_dev && in.st_ino == o.st_ino)
        throw EFileJob(TJobFailure::SameFile, "input and output are the same file: " + Quoted(name));
    // Only regular files are emptied; a device or pipe (standard output, /dev/null) is written as is.
    if (!S_ISREG(o.st_mode))
        return out;
    try {
        // Without this, a 100-byte result written over an old 5000-byte file would keep 4900 stale
        // bytes at its end.
        out->SetSize(0);
    } catch (const EStreamError& e) {
        throw EFileJob(TJobFailure::OutputUnwritable,
                       "cannot create output file " + Quoted(name) + ": " + std::strerror(e.ErrorCode()));
    }
    return out;
}

}  // namespace

// BlockSize is in bits: a 128-bit block cipher gives 8 + 16 = 24 bytes, and a cipher that is no
// TDCP_blockcipher gives 8. RunFileJob computes the same sum itself, so the two must change
// together.
uint32_t HeaderSize(const TDCP_cipher& Cipher) {
    auto* block = dynamic_cast<const TDCP_blockcipher*>(&Cipher);
    return kSaltSize + (block ? static_cast<uint32_t>(block->BlockSize() / 8) : 0);
}

// The smaller value wins, so the cipher is never told to read past the digest: a 448-bit maximum
// key with a 160-bit hash gives 160.
uint32_t JobKeyBits(const TDCP_cipher& Cipher, const TDCP_hash& Hash) {
    return static_cast<uint32_t>(std::min(Cipher.MaxKeySize(), Hash.HashSize()));
}

TJobOutcome RunFileJob(const TFileJobParams& Params, TDCP_cipher& Cipher, TDCP_hash& Hash) {
    // The input comes first, so an unreadable one fails before any output is created or emptied.
    std::unique_ptr<TFileStream> input = OpenInput(Params.InputFile);
    // Chunks are stored by a background thread while the next one is being transformed.
    auto output = std::make_unique<TWriteBehindStream>(CreateOutput(Params.OutputFile, *input), kStreamChunkSize);

    auto* block = dynamic_cast<TDCP_blockcipher*>(&Cipher);
    const uint32_t blockBytes = block ? static_cast<uint32_t>(block->BlockSize() / 8) : 0;
    std::vector<uint8_t> digest(static_cast<size_t>(Hash.HashSize() / 8));
    std::vector<uint8_t> salt(kSaltSize);
    std::vector<uint8_t> iv(blockBytes);
    std::string passBytes;
    // Key material is wiped however the job ends.
    struct Wipe {
        // References, so the destructor wipes what the buffers hold when the job ends, although
        // both are filled later. The guard is declared after them and is therefore destroyed
        // before they are.
        std::vector<uint8_t>& d;
        std::string& p;
        ~Wipe() {
            SecureZero(d.data(), d.size());
            SecureZero(p.data(), p.size());
        }
    } wipe{digest, passBytes};

    try {
        if (Params.ModeEncrypt) {
            SecureRandomBytes(salt.data(), salt.size());
            output->WriteBuffer(salt.data(), kSaltSize);
        } else {
            const int64_t available = input->Size();
            // With a 16-byte block, 24 bytes pass as a header with no ciphertext and 23 are
            // refused.
            if (available < static_cast<int64_t>(kSaltSize + blockBytes))
                throw EFileJob(TJobFailure::InputTooShort,
                               "encrypted file " + Quoted(Params.InputFile) + " is shorter than its header (" +
                                   std::to_string(available) + " bytes; " + Cipher.Algorithm() + " needs at least " +
                                   std::to_string(kSaltSize + blockBytes) + ")");
            input->ReadBuffer(salt.data(), kSaltSize);
        }

        passBytes = WideToAnsi(Params.Passphrase, Params.CodePage);
        Hash.Init();
        // The salt makes the same passphrase yield a different key for each file. Both directions
        // must hash salt and passphrase in this order to reach the same key.
        Hash.Update(salt.data(), kSaltSize);
        Hash.UpdateStr(passBytes);
        Hash.Final(digest.data());

        const uint32_t keyBits = JobKeyBits(Cipher, Hash);
        if (block) {
            if (Params.ModeEncrypt) {
                SecureRandomBytes(iv.data(), iv.size());
                output->WriteBuffer(iv.data(), blockBytes);
            } else {
                input->ReadBuffer(iv.data(), blockBytes);
            }
            Cipher.Init(digest.data(), keyBits, iv.data());
            block->SetCipherMode(cmCBC);
        } else {
            Cipher.Init(digest.data(), keyBits, nullptr);
        }

        // What is left after the header: a 1000-byte file with a 24-byte header leaves 976 bytes
        // to decrypt. When encrypting, nothing has been read yet, so the whole input counts.
        const int64_t expected = input->Size() - input->Position();
        if (Params.ModeEncrypt)
            Cipher.EncryptStream(*input, *output, expected);
        else
            Cipher.DecryptStream(*input, *output, expected);
        // Kept inside the try block so that an EWriteError raised while the last chunks are stored
        // is still reported as an output failure.
        output->Flush();
        Cipher.Burn();
        // A cancel that came after the last chunk was read leaves a complete output.
        const bool complete = input->Position() >= input->Size();
        // The position had to be read before this point. Both streams are closed before an
        // incomplete output is removed.
        input.reset();
        output.reset();

        if (Cipher.CancelByCallingThread() && !complete) {
            ::unlink(Params.OutputFile.c_str());
            return TJobOutcome::Cancelled;
        }
        return TJobOutcome::Completed;
    } catch (const EWriteError& e) {
        throw EFileJob(TJobFailure::OutputUnwritable, "cannot write output file " + Quoted(Params.OutputFile) + ": " +
                                                          std::strerror(e.ErrorCode()));
    } catch (const EReadError& e) {
        // An error code of 0 names no system error, so the exception's own text is used instead.
        throw EFileJob(TJobFailure::InputUnreadable, "cannot read input file " + Quoted(Params.InputFile) + ": " +
                                                         (e.ErrorCode() ? std::strerror(e.ErrorCode()) : e.what()));
    }
}
