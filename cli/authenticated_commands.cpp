// SPDX-License-Identifier: GPL-3.0-or-later
// info and verify: what an encrypted file records, without a passphrase, and whether every
// segment of an authenticated file is intact, without writing anything.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "cli/commands.h"
#include "cli/file_jobs.h"
#include "cli/signals.h"
#include "crypto/blockciphers/rijndael.h"
#include "crypto/hashes/sha256.h"
#include "job/AuthenticatedFormat.h"
#include "job/FileJob.h"

const std::vector<OptionRule>& InfoRules() {
    static const std::vector<OptionRule> rules = {{"", "--json", false}, {"-h", "--help", false}};
    return rules;
}

const std::vector<OptionRule>& VerifyRules() {
    static const std::vector<OptionRule> rules = {{"-p", "--passphrase-file", true},
                                                  {"", "--passphrase-fd", true},
                                                  {"", "--memory-limit", true},
                                                  {"-h", "--help", false}};
    return rules;
}

namespace {

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (const unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The preset whose settings these are, if any.
std::string PresetOf(const TArgon2Settings& s) {
    for (TKdfPreset p : {TKdfPreset::Light, TKdfPreset::Standard, TKdfPreset::Strong})
        if (PresetSettings(p) == s)
            return PresetName(p);
    return {};
}

constexpr const char* kNoRecord =
    "no authenticated-file header: a legacy Lockvane file (or not a Lockvane file at all); nothing in it "
    "names its cipher or hash, and 'lockvane-cli identify' ranks the pairs that decrypt it to real data";

}  // namespace

int CmdInfo(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, InfoRules());
    if (a.Flag("--help")) {
        PrintUsage(false);
        return 0;
    }
    if (a.Positionals().size() != 1)
        throw UsageError("info needs one FILE");
    const std::string& file = a.Positionals()[0];
    const bool json = a.Flag("--json");
    std::optional<auth::TFileInfo> info;
    try {
        info = auth::DescribeFile(file);
    } catch (const EFileJob& e) {
        throw std::runtime_error(Quoted(file) + ": " + e.what());
    }
    if (!info) {
        if (json)
            std::printf("{\"file\": %s, \"format\": \"legacy-or-foreign\", \"note\": %s}\n", JsonString(file).c_str(),
                        JsonString(kNoRecord).c_str());
        else
            std::printf("%s: %s\n", file.c_str(), kNoRecord);
        return 0;
    }
    const auth::THeader& h = info->Header;
    const uint64_t tags = info->Segments * auth::kTagSize;
    const int64_t lastSegment =
        info->PlaintextSize - static_cast<int64_t>((info->Segments - 1) * auth::kSegmentPlain);
    const std::string preset = PresetOf(h.Argon2);
    if (json) {
        std::printf(
            "{\"file\": %s, \"format\": \"authenticated\", \"version\": %u, \"cipher\": %s, \"hash\": %s, "
            "\"kdf\": {\"algorithm\": \"argon2id\", \"version\": 19, \"memory_kib\": %u, \"passes\": %u, "
            "\"lanes\": %u, \"preset\": %s}, \"memory_needed_mib\": %llu, \"file_size\": %lld, "
            "\"header_size\": %zu, \"plaintext_size\": %lld, \"tag_bytes\": %llu, \"segments\": %llu, "
            "\"segment_size\": %zu, \"last_segment_size\": %lld}\n",
            JsonString(file).c_str(), h.Version, JsonString(info->Cipher).c_str(), JsonString(info->Hash).c_str(),
            h.Argon2.MemoryKiB, h.Argon2.Passes, h.Argon2.Lanes, preset.empty() ? "null" : JsonString(preset).c_str(),
            static_cast<unsigned long long>((info->MemoryNeededKiB + 1023) / 1024),
            static_cast<long long>(info->FileSize), auth::kHeaderSize, static_cast<long long>(info->PlaintextSize),
            static_cast<unsigned long long>(tags), static_cast<unsigned long long>(info->Segments), auth::kSegmentPlain,
            static_cast<long long>(lastSegment));
        return 0;
    }
    std::printf("%s: authenticated Lockvane file (format %u)\n", file.c_str(), h.Version);
    std::printf("  cipher          %s (256-bit key, counter mode)\n", info->Cipher.c_str());
    std::printf("  hash            %s (HKDF and HMAC tags)\n", info->Hash.c_str());
    std::printf("  key stretching  Argon2id, %u MiB, %u pass%s, %u lane%s%s\n", h.Argon2.MemoryKiB / 1024,
                h.Argon2.Passes, h.Argon2.Passes == 1 ? "" : "es", h.Argon2.Lanes, h.Argon2.Lanes == 1 ? "" : "s",
                preset.empty() ? "" : (" (the " + preset + " preset)").c_str());
    std::printf("  memory needed   %llu MiB to open\n",
                static_cast<unsigned long long>((info->MemoryNeededKiB + 1023) / 1024));
    std::printf("  size            %lld bytes = %zu header + %lld data + %llu tags\n",
                static_cast<long long>(info->FileSize), auth::kHeaderSize, static_cast<long long>(info->PlaintextSize),
                static_cast<unsigned long long>(tags));
    std::printf("  segments        %llu of up to %zu bytes, the last %lld bytes\n",
                static_cast<unsigned long long>(info->Segments), auth::kSegmentPlain,
                static_cast<long long>(lastSegment));
    return 0;
}

int CmdVerify(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, VerifyRules());
    if (a.Flag("--help")) {
        PrintUsage(false);
        return 0;
    }
    if (a.Positionals().size() != 1 || a.Positionals()[0] == "-")
        throw UsageError("verify needs one FILE");
    const std::string& file = a.Positionals()[0];
    const uint64_t limit = a.Value("--memory-limit") ? MemoryLimitOption(a) : 0;
    // What the header alone can refuse is refused before the passphrase is asked for.
    std::optional<auth::TFileInfo> info;
    try {
        info = auth::DescribeFile(file);
    } catch (const EFileJob& e) {
        throw std::runtime_error(Quoted(file) + ": " + e.what());
    }
    if (!info)
        throw std::runtime_error(Quoted(file) + ": " + kNoRecord + "; only authenticated files can be verified");
    auth::CheckMemoryLimit(info->Header.Argon2, limit);

    TFileJobParams params;
    params.ModeEncrypt = false;
    params.VerifyOnly = true;
    params.InputFile = file;
    params.MemoryLimitKiB = limit;
    params.Passphrase = ObtainPassphrase(a, false, false);
    TDCP_rijndael cipher;  // burned only: the file names its own
    TDCP_sha256 hash;
    TStopOnSignals stop(cipher);
    const TJobOutcome outcome = RunFileJob(std::move(params), cipher, hash);
    if (outcome == TJobOutcome::Cancelled) {
        const int sig = TStopOnSignals::Received();
        return 128 + (sig ? sig : SIGINT);
    }
    std::printf("%s: every segment verified (%llu segment%s, %lld bytes of data, %s and %s)\n", file.c_str(),
                static_cast<unsigned long long>(info->Segments), info->Segments == 1 ? "" : "s",
                static_cast<long long>(info->PlaintextSize), info->Cipher.c_str(), info->Hash.c_str());
    return 0;
}
