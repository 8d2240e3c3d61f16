// The file job without any window: encrypts a file into Lockvane's encrypted-file layout or
// decrypts one back, and decides what happens to the output (see job/OutputFile.h).
//
// Layout: 8 random salt bytes, then for block ciphers one random IV block, then the
// ciphertext, exactly as long as the plaintext. The key is the first min(MaxKeySize, HashSize)
// bits of Hash(salt || passphrase bytes); block ciphers run in CBC mode with a stream-style tail.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "crypto/cipher/cipher.h"
#include "crypto/hashes/hash.h"
#include "job/JobError.h"

enum class TJobOutcome { Completed, Cancelled };

struct TFileJobParams {
    bool ModeEncrypt = true;
    std::string InputFile;  // file names as the operating system takes them (UTF-8 on Linux)
    std::string OutputFile;
    std::u16string Passphrase;
    std::string CodePage;  // empty: the system code page
    // May an existing regular file under OutputFile be replaced (the window's "Overwrite?" Yes,
    // the command line's -f)? Without it the job refuses, also when the file appears while the
    // job runs.
    bool ReplaceExisting = false;
    // An already open descriptor (standard input or output) used in place of the named file;
    // the name then only appears in messages. Such an input is read until it ends, whatever its
    // size; such an output is written in place and never truncated, renamed or removed. The job
    // duplicates the descriptor and leaves the caller's open.
    int InputFd = -1;
    int OutputFd = -1;
    // Progress for an input whose size is not known in advance (a descriptor, a pipe or a
    // device): called with the input bytes processed after each chunk. Inputs of known size
    // report percentages through the cipher's OnProgressEvent instead.
    std::function<void(int64_t BytesDone)> OnBytesDone;
    // Decryption: the format has no check value, so a wrong passphrase, cipher or hash shows only
    // as a plaintext that looks like random bytes. The job judges the first bytes it decrypts,
    // before any byte is written: with RefuseNoise such a job fails (TJobFailure::LooksLikeNoise)
    // and the output stays as it was; otherwise OnNoise, if set, is told and the job goes on.
    bool RefuseNoise = false;
    std::function<void()> OnNoise;
};

// Header length for a cipher: 8 salt bytes plus one block for block ciphers.
uint32_t HeaderSize(const TDCP_cipher& Cipher);

// Key size in bits the job derives for a cipher and hash pair.
uint32_t JobKeyBits(const TDCP_cipher& Cipher, const TDCP_hash& Hash);

// The bytes a passphrase is hashed as: its text in CodePage (empty: the system code page).
// Raises EFileJob for an empty passphrase or an unknown code page. The caller wipes Out.
void JobPassphraseBytes(const std::u16string& Passphrase, const std::string& CodePage, std::string& Out);

// Checks the input and the output name as RunFileJob does, creating nothing, so that a front end
// can refuse before it asks for a passphrase. RunFileJob checks everything again.
void CheckFileJob(const TFileJobParams& Params);

// Runs the whole job. Everything that can be checked (passphrase, code page, input, output name)
// is checked before anything is created. Progress goes to the cipher's OnProgressEvent; setting
// the cipher's CancelByCallingThread stops it within a unit of work (at most 1 MiB for block
// ciphers; a chunk for RC4) or while it waits for data, and it returns Cancelled with the output
// left as it was, however late before the commit the request came.
// Raises EFileJob on failure. On failure or cancel the output is left exactly as it was; the
// input is never modified. However it ends, the cipher and the hash are burned and the job's
// copies of the passphrase and key are wiped (Params is taken by value so the job can wipe its
// copy; the caller wipes its own).
TJobOutcome RunFileJob(TFileJobParams Params, TDCP_cipher& Cipher, TDCP_hash& Hash);
