// The file job without any window: encrypts a file into Lockvane's encrypted-file layout or
// decrypts one back.
//
// Layout: 8 random salt bytes, then for block ciphers one random IV block, then the
// ciphertext, exactly as long as the plaintext. The key is the first min(MaxKeySize, HashSize)
// bits of Hash(salt || passphrase bytes); block ciphers run in CBC mode with a stream-style tail.
#pragma once

#include <cstdint>
#include <string>

#include "crypto/cipher/cipher.h"
#include "crypto/hashes/hash.h"
#include "platform/Exception.h"

enum class TJobOutcome { Completed, Cancelled };

// Why a job failed, for front ends that name the cause (the window shows one generic message).
enum class TJobFailure { InputUnreadable, OutputUnwritable, SameFile, InputTooShort, Other };

class EFileJob : public Exception {
public:
    EFileJob(TJobFailure Cause, std::string Message) : Exception(std::move(Message)), fCause(Cause) {}
    TJobFailure Cause() const { return fCause; }

private:
    TJobFailure fCause;
};

struct TFileJobParams {
    bool ModeEncrypt = true;
    std::string InputFile;   // file names as the operating system takes them (UTF-8 on Linux)
    std::string OutputFile;
    std::u16string Passphrase;
    std::string CodePage;    // empty: the system code page
};

// Header length for a cipher: 8 salt bytes plus one block for block ciphers.
uint32_t HeaderSize(const TDCP_cipher& Cipher);

// Key size in bits the job derives for a cipher and hash pair.
uint32_t JobKeyBits(const TDCP_cipher& Cipher, const TDCP_hash& Hash);

// Runs the whole job. Progress goes to the cipher's OnProgressEvent; setting the cipher's
// CancelByCallingThread stops it after the chunk in progress, removes the incomplete output
// and returns Cancelled. Raises EFileJob on failure; the input file is never modified, and an
// output that names the same file as the input is refused before anything is created.
TJobOutcome RunFileJob(const TFileJobParams& Params, TDCP_cipher& Cipher, TDCP_hash& Hash);
