// SPDX-License-Identifier: GPL-3.0-or-later
// The file job without any window: encrypts a file into one of Lockvane's two formats or decrypts
// one back, and decides what happens to the output (see job/OutputFile.h). Each format's layout
// and key derivation live in its own unit: job/LegacyFormat.h and job/AuthenticatedFormat.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "crypto/cipher/cipher.h"
#include "crypto/hashes/hash.h"
#include "job/JobError.h"
#include "job/KeyStretch.h"
#include "job/LegacyFormat.h"
#include "platform/Secret.h"

enum class TJobOutcome { Completed, Cancelled };

// The two file formats. Encrypting writes the one chosen; decrypting reads the one the file is
// in (an authenticated file starts with its magic, see job/AuthenticatedFormat.h).
enum class TFileFormat { Legacy, Authenticated };

// Everything a file job is told but the passphrase: plain values, copied freely.
struct TFileJobOptions {
    bool ModeEncrypt = true;
    std::string InputFile;  // file names as the operating system takes them (UTF-8 on Linux)
    std::string OutputFile;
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

    // Encrypting: the format to write. The authenticated format takes the cipher and hash given
    // to RunFileJob (Rijndael, Serpent or Twofish with SHA256 or SHA512), the passphrase as
    // UTF-8 in NFC (CodePage does not apply) and these Argon2id settings.
    TFileFormat Format = TFileFormat::Legacy;
    TArgon2Settings KeyStretching = PresetSettings(TKdfPreset::Standard);
    // Decrypting an authenticated file: the most Argon2 memory it may ask for (0: the default,
    // the smaller of 4 GiB and half of the machine's memory).
    uint64_t MemoryLimitKiB = 0;
    // A run of many files shares one: one Argon2 salt and derivation for the files it writes,
    // and the derivations already made for those it reads.
    std::shared_ptr<TKeyStretchCache> KeyCache;
    // Decrypting an authenticated file: check every tag and write nothing (OutputFile unused).
    bool VerifyOnly = false;
    // Decryption: the format has no check value, so a wrong passphrase, cipher or hash shows only
    // as a plaintext that looks like random bytes. The job judges the first bytes it decrypts,
    // before any byte is written: with RefuseNoise such a job fails (TJobFailure::LooksLikeNoise)
    // and the output stays as it was; otherwise OnNoise, if set, is told and the job goes on.
    bool RefuseNoise = false;
    std::function<void()> OnNoise;
};

struct TFileJobParams : TFileJobOptions {
    // The job drops it as soon as the key is derived. A run of many files keeps one until the
    // run ends and hands each job a copy of its own.
    TSecretText Passphrase;

    // The same settings with a copy of the passphrase of its own, for a further job.
    TFileJobParams Clone() const {
        TFileJobParams copy;
        static_cast<TFileJobOptions&>(copy) = *this;
        copy.Passphrase = Passphrase.Clone();
        return copy;
    }
};

// Checks the input and the output name as RunFileJob does, creating nothing, so that a front end
// can refuse before it asks for a passphrase. RunFileJob checks everything again.
void CheckFileJob(const TFileJobParams& Params);

// Runs the whole job. Decrypting reads the file's format from its first bytes: an authenticated
// file is read with its own cipher, hash and settings (Cipher and Hash are then only burned), and
// fails with an EFileJob whose cause is WrongPassphrase, Damaged or Unsupported and whose message
// is the one to show; nothing is created before the passphrase proved right. Everything that can be checked (passphrase, code page, input, output name)
// is checked before anything is created. Progress goes to the cipher's OnProgressEvent; setting
// the cipher's CancelByCallingThread stops it within a unit of work (at most 1 MiB for block
// ciphers; a chunk for RC4) or while it waits for data, and it returns Cancelled with the output
// left as it was, however late before the commit the request came.
// Raises EFileJob on failure. On failure or cancel the output is left exactly as it was; the
// input is never modified. However it ends, the cipher and the hash are burned and the job's
// copies of the passphrase and key are wiped (Params is taken by value so the job can wipe its
// copy; the caller wipes its own).
TJobOutcome RunFileJob(TFileJobParams Params, TDCP_cipher& Cipher, TDCP_hash& Hash);
