// SPDX-License-Identifier: GPL-3.0-or-later
// What the authenticated-format tests share: the committed test files, jobs run on named files,
// and the outcome of a decryption as a verdict word of the vector file.
#pragma once

#include <gtest/gtest.h>
#include <dirent.h>

#include <memory>
#include <optional>
#include <string>

#include "crypto/blockciphers/rijndael.h"
#include "crypto/hashes/sha256.h"
#include "job/AuthenticatedFormat.h"
#include "job/FileJob.h"
#include "job/KeyStretch.h"
#include "platform/CodePage.h"
#include "tests/support/temp_dir.h"

namespace authtest {

inline std::string VectorPath(const std::string& name) {
    return std::string(LOCKVANE_VECTOR_DIR) + "/authenticated/" + name;
}

// A passphrase file: UTF-8 text and one newline that is not part of it.
inline std::u16string PassphraseFromFile(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFile(path);
    std::string text(bytes.begin(), bytes.end());
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::optional<std::u16string> wide = AnsiToWideExact(text, "UTF-8");
    if (!wide)
        throw std::runtime_error("passphrase file is not UTF-8: " + path);
    return *wide;
}

// The cheap settings the tests write with (those of the committed vectors).
inline TArgon2Settings CheapArgon2() { return {16 * 1024, 1, 1}; }

struct Outcome {
    bool ok = false;
    TJobFailure cause = TJobFailure::Other;
    std::optional<auth::TProblem> problem;
    std::string message;
    uint64_t derivations = 0;  // Argon2 runs during the job
};

// The vector file's word for an outcome.
inline std::string VerdictOf(const Outcome& o) {
    if (o.ok)
        return "ok";
    if (!o.problem)
        return "failed: " + o.message;
    switch (*o.problem) {
        case auth::TProblem::CutShort:
            return "cut-short";
        case auth::TProblem::NewerVersion:
            return "newer-version";
        case auth::TProblem::Unsupported:
            return "unsupported";
        case auth::TProblem::DamagedHeader:
            return "damaged-header";
        case auth::TProblem::TooMuchMemory:
            return "too-much-memory";
        case auth::TProblem::WrongPassphrase:
            return "wrong-passphrase";
        case auth::TProblem::Damaged:
            return "damaged";
    }
    return "?";
}

inline Outcome RunJob(TFileJobParams params, TDCP_cipher& cipher, TDCP_hash& hash) {
    Outcome o;
    const uint64_t before = Argon2DerivationCount();
    try {
        o.ok = RunFileJob(std::move(params), cipher, hash) == TJobOutcome::Completed;
    } catch (const auth::EAuthFile& e) {
        o.cause = e.Cause();
        o.problem = e.Problem();
        o.message = e.what();
    } catch (const EFileJob& e) {
        o.cause = e.Cause();
        o.message = e.what();
    }
    o.derivations = Argon2DerivationCount() - before;
    return o;
}

// Decrypts a named file into Output; the cipher and hash given to the job are of the legacy
// defaults' kind and must not matter.
inline Outcome Decrypt(const std::string& input, const std::string& output, const std::u16string& passphrase,
                       uint64_t memoryLimitKiB = 0) {
    TFileJobParams p;
    p.ModeEncrypt = false;
    p.InputFile = input;
    p.OutputFile = output;
    p.Passphrase = passphrase;
    p.MemoryLimitKiB = memoryLimitKiB;
    TDCP_rijndael cipher;
    TDCP_sha256 hash;
    return RunJob(std::move(p), cipher, hash);
}

inline Outcome Encrypt(const std::string& input, const std::string& output, const std::u16string& passphrase,
                       TDCP_cipher& cipher, TDCP_hash& hash, TArgon2Settings settings = CheapArgon2()) {
    TFileJobParams p;
    p.ModeEncrypt = true;
    p.Format = TFileFormat::Authenticated;
    p.KeyStretching = settings;
    p.InputFile = input;
    p.OutputFile = output;
    p.Passphrase = passphrase;
    return RunJob(std::move(p), cipher, hash);
}

// Names in a folder, to show that a refused job left nothing behind.
inline std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace authtest
