// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/KeyStretch.h"

#include <argon2.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>

#include "job/JobError.h"
#include "platform/Random.h"
#include "platform/SecureWipe.h"

namespace {

std::atomic<uint64_t> gDerivations{0};

// The work area is mapped on its own (so it never shares pages with the heap) and wiped before
// it is unmapped.
int AllocateWorkArea(uint8_t** memory, size_t bytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        *memory = nullptr;
        return ARGON2_MEMORY_ALLOCATION_ERROR;
    }
    ::madvise(p, bytes, MADV_DONTDUMP);
    *memory = static_cast<uint8_t*>(p);
    return ARGON2_OK;
}

void FreeWorkArea(uint8_t* memory, size_t bytes) {
    if (!memory)
        return;
    SecureZero(memory, bytes);
    ::munmap(memory, bytes);
}

}  // namespace

TArgon2Settings PresetSettings(TKdfPreset Preset) {
    switch (Preset) {
        case TKdfPreset::Light:
            return {64 * 1024, 3, 4};
        case TKdfPreset::Strong:
            return {1024 * 1024, 4, 4};
        case TKdfPreset::Standard:
            break;
    }
    return {256 * 1024, 3, 4};
}

std::optional<TKdfPreset> PresetByName(const std::string& Name) {
    if (Name == "light")
        return TKdfPreset::Light;
    if (Name == "standard")
        return TKdfPreset::Standard;
    if (Name == "strong")
        return TKdfPreset::Strong;
    return std::nullopt;
}

const char* PresetName(TKdfPreset Preset) {
    switch (Preset) {
        case TKdfPreset::Light:
            return "light";
        case TKdfPreset::Strong:
            return "strong";
        case TKdfPreset::Standard:
            break;
    }
    return "standard";
}

uint64_t DefaultMemoryLimitKiB() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const uint64_t fourGiB = uint64_t{4} << 20;
    if (pages <= 0 || pageSize <= 0)
        return fourGiB;
    const uint64_t halfKiB = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 1024 / 2;
    return std::min(fourGiB, halfKiB);
}

TKeyBytes DeriveArgon2id(const uint8_t* Password, size_t PasswordSize, const uint8_t* Salt, size_t SaltSize,
                         const TArgon2Settings& Settings) {
    TKeyBytes out(32);
    // The library may clear the password it is given: it gets a copy of its own.
    TKeyBytes password(Password, PasswordSize);
    argon2_context ctx{};
    ctx.out = out.Data();
    ctx.outlen = 32;
    ctx.pwd = password.Data();
    ctx.pwdlen = static_cast<uint32_t>(PasswordSize);
    ctx.salt = const_cast<uint8_t*>(Salt);
    ctx.saltlen = static_cast<uint32_t>(SaltSize);
    ctx.t_cost = Settings.Passes;
    ctx.m_cost = Settings.MemoryKiB;
    ctx.lanes = Settings.Lanes;
    ctx.threads = Settings.Lanes;
    ctx.version = ARGON2_VERSION_13;
    ctx.allocate_cbk = AllocateWorkArea;
    ctx.free_cbk = FreeWorkArea;
    ctx.flags = ARGON2_FLAG_CLEAR_PASSWORD | ARGON2_FLAG_CLEAR_SECRET;
    gDerivations.fetch_add(1, std::memory_order_relaxed);
    const int rc = argon2id_ctx(&ctx);
    if (rc != ARGON2_OK)
        throw EFileJob(TJobFailure::Other, std::string("key stretching failed: ") + argon2_error_message(rc));
    return out;
}

uint64_t Argon2DerivationCount() { return gDerivations.load(std::memory_order_relaxed); }

TKeyBytes TKeyStretchCache::Derive(const TKeyBytes& Password, const uint8_t* Salt, const TArgon2Settings& Settings) {
    // One derivation at a time: parallel jobs of one run wait for the first instead of each
    // filling the memory with a work area of their own.
    std::lock_guard<std::mutex> deriving(fDeriving);
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (fLast && fLast->settings == Settings && std::memcmp(fLast->salt, Salt, 16) == 0 &&
            fLast->password == Password)
            return TKeyBytes(fLast->ikm.Data(), fLast->ikm.Size());
    }
    TKeyBytes ikm = DeriveArgon2id(Password.Data(), Password.Size(), Salt, 16, Settings);
    std::lock_guard<std::mutex> lock(fLock);
    fLast.emplace();
    std::memcpy(fLast->salt, Salt, 16);
    fLast->settings = Settings;
    fLast->password = TKeyBytes(Password.Data(), Password.Size());
    fLast->ikm = TKeyBytes(ikm.Data(), ikm.Size());
    return ikm;
}

void TKeyStretchCache::WriterSalt(uint8_t Salt[16]) {
    std::lock_guard<std::mutex> lock(fLock);
    if (!fHaveWriterSalt) {
        SecureRandomBytes(fWriterSalt, sizeof fWriterSalt);
        fHaveWriterSalt = true;
    }
    std::memcpy(Salt, fWriterSalt, 16);
}
