// SPDX-License-Identifier: GPL-3.0-or-later
// What the encrypt and decrypt forms share: their options, the passphrase, and the checks made
// before anything is asked or created.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"
#include "crypto/registry.h"
#include "job/FileJob.h"
#include "job/JobError.h"
#include "platform/Secret.h"

// The options of encrypt and of decrypt (which adds --anyway), for one pair of files and for many.
const std::vector<OptionRule>& EncryptRules();
const std::vector<OptionRule>& DecryptRules();

// The settings every job of one command shares.
struct TFileJobSettings {
    bool encrypt = true;
    const TDCP_cipherclass* cipher = nullptr;
    const TDCP_hashclass* hash = nullptr;
    std::string codepage;  // empty: the locale's
    bool force = false;
    // Encrypting: the format (--format) and its key stretching (--kdf); decrypting: the memory
    // an authenticated file may ask for (--memory-limit, 0 for the default).
    TFileFormat format = TFileFormat::Legacy;
    TArgon2Settings keyStretching = PresetSettings(TKdfPreset::Standard);
    uint64_t memoryLimitKiB = 0;
    // Whether -c and -H were given (decrypting an authenticated file, they must agree with it).
    bool cipherGiven = false;
    bool hashGiven = false;
    // decrypt: write the output even when it looks like random bytes (a wrong passphrase,
    // cipher or hash, or a plaintext that is itself random).
    bool anyway = false;
};

// Parses --memory-limit MiB (a usage error when it is not a positive number).
uint64_t MemoryLimitOption(const ParsedArgs& a);

// Decrypting: refuses a -c or -H that disagrees with what an authenticated file records.
void CheckChoicesAgainstFile(const TFileJobSettings& settings, const std::string& input, const std::string& cipher,
                             const std::string& hash);

// Reads -c, -H, --codepage and -f; refuses unknown names as usage errors.
TFileJobSettings ReadFileJobSettings(const ParsedArgs& a, bool encrypt);

// The passphrase from -p, --passphrase-fd or the terminal (twice to confirm when encrypting),
// as text in the locale's encoding. When standard input carries the data it is refused as the
// passphrase's source.
TSecretText ObtainPassphrase(const ParsedArgs& a, bool encrypt, bool stdinIsData);

// Refuses (std::runtime_error) to write encrypted or decrypted bytes to a terminal.
void RefuseTerminalOutput(int fd, const std::string& name);

// The message of a job's failure as the command line prints it: an existing output gets the hint
// that -f replaces it, a decryption that looks like noise the hints of identify and --anyway, or,
// when the encrypted file NamedInput (empty or "-": none) is zeroed or constant, that it looks
// damaged.
std::string FailureText(const EFileJob& e, const std::string& NamedInput = {});

// "'F' looks damaged: its encrypted data is all zero bytes, ..." when the encrypted file
// NamedInput has a zeroed or constant body; empty otherwise (also for "-" and unreadable files).
std::string DamagedFileText(const std::string& NamedInput);

// "1.5 MiB" and the like, for progress lines.
std::string ByteCountText(double bytes);

// The single-pair form of encrypt and decrypt, with '-' for standard input or output.
int RunOneFileJob(const ParsedArgs& a, const TFileJobSettings& settings);
// The many-file form (cli/batch.cpp).
int RunManyFileJobs(const ParsedArgs& a, const TFileJobSettings& settings);
