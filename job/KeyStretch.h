// SPDX-License-Identifier: GPL-3.0-or-later
// Key stretching for the authenticated format: Argon2id (version 0x13) from the system's
// reference library, its lanes computed in parallel, the work area wiped before it is freed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "job/KeyBytes.h"

struct TArgon2Settings {
    uint32_t MemoryKiB = 0;
    uint32_t Passes = 0;
    uint32_t Lanes = 0;
    bool operator==(const TArgon2Settings&) const = default;
};

enum class TKdfPreset { Light, Standard, Strong };

// light 64 MiB / 3 passes / 4 lanes, standard 256 MiB / 3 / 4, strong 1 GiB / 4 / 4.
TArgon2Settings PresetSettings(TKdfPreset Preset);
// "light", "standard", "strong"; nullopt for anything else.
std::optional<TKdfPreset> PresetByName(const std::string& Name);
const char* PresetName(TKdfPreset Preset);

// The least memory a writer uses, whatever it is asked for.
inline constexpr uint32_t kMinWriterMemoryKiB = 16 * 1024;

// The largest Argon2 memory a reader accepts by default: the smaller of 4 GiB and half of the
// machine's memory.
uint64_t DefaultMemoryLimitKiB();

// Argon2id of the password over Salt with the settings, 32 bytes out. Raises EFileJob when the
// library fails (out of memory, or settings it refuses).
TKeyBytes DeriveArgon2id(const uint8_t* Password, size_t PasswordSize, const uint8_t* Salt, size_t SaltSize,
                         const TArgon2Settings& Settings);

// How many derivations this process has run: a seam for tests that show a refusal came before
// any key stretching.
uint64_t Argon2DerivationCount();

// One derivation for a run of many files: a writer's shared salt and settings, and what a reader
// has already derived (keyed by salt, settings and passphrase). Safe to use from the run's
// parallel jobs.
class TKeyStretchCache {
public:
    // The IKM for (salt, settings), derived at most once per pair while this cache lives.
    TKeyBytes Derive(const TKeyBytes& Password, const uint8_t* Salt, const TArgon2Settings& Settings);
    // The run's writer salt: made once from the system's random source and then shared.
    void WriterSalt(uint8_t Salt[16]);

private:
    struct TEntry {
        uint8_t salt[16];
        TArgon2Settings settings;
        TKeyBytes password;
        TKeyBytes ikm;
    };
    std::mutex fLock;
    std::mutex fDeriving;
    std::optional<TEntry> fLast;
    bool fHaveWriterSalt = false;
    uint8_t fWriterSalt[16] = {};
};
