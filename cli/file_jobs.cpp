// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/file_jobs.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "cli/algorithms.h"
#include "cli/passphrase.h"
#include "job/AuthenticatedFormat.h"
#include "job/Identify.h"
#include "job/PassphraseStrength.h"
#include "platform/CodePage.h"
#include "platform/SecureWipe.h"

namespace {

// Zeroes before clearing, because clear only sets the length to 0 and would leave the characters
// in the buffer.
void WipeString(std::string& s) {
    SecureZero(s.data(), s.size());
    s.clear();
}

// Compares device and inode, so another path to the same file is caught too. If either stat fails
// the answer is false, and a missing file is then reported by the read itself.
bool SameFileAsStdin(const std::string& path) {
    struct stat a {
    }, b{};
    return ::stat(path.c_str(), &a) == 0 && ::fstat(STDIN_FILENO, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

std::string ObtainPassphraseBytes(const ParsedArgs& a, bool encrypt, bool stdinIsData) {
    auto file = a.Value("--passphrase-file");
    auto fd = a.Value("--passphrase-fd");
    if (file && fd)
        throw UsageError("give either -p or --passphrase-fd, not both");
    if (file) {
        if (stdinIsData && SameFileAsStdin(*file))
            throw UsageError("the passphrase cannot come from standard input when it carries the data");
        return ReadPassphraseFromFile(*file);
    }
    if (fd) {
        char* end = nullptr;
        long n = std::strtol(fd->c_str(), &end, 10);
        if (fd->empty() || *end != '\0' || n < 0 || n > 1 << 20)
            throw UsageError("--passphrase-fd needs a descriptor number");
        if (stdinIsData && n == STDIN_FILENO)
            throw UsageError("the passphrase cannot come from standard input when it carries the data");
        return ReadPassphraseFromFd(static_cast<int>(n));
    }
    std::string first = ReadPassphraseFromTerminal("Passphrase: ");
    if (encrypt) {
        std::string second = ReadPassphraseFromTerminal("Confirm passphrase: ");
        const bool same = first == second;
        WipeString(second);
        if (!same) {
            WipeString(first);
            throw std::runtime_error("the passphrases do not match");
        }
        // A weak passphrase is allowed; the one who typed it hears about it once.
        if (const std::string warning = StrengthWarning(EstimateStrength(first)); !warning.empty())
            std::fprintf(stderr, "lockvane-cli: %s\n", warning.c_str());
    }
    return first;
}

}  // namespace

std::string DamagedFileText(const std::string& NamedInput) {
    if (NamedInput.empty() || NamedInput == "-")
        return {};
    std::string damaged;
    try {
        damaged = DamagedBodyDescription(ReadEncryptedHead(NamedInput));
    } catch (const EFileJob&) {
        return {};  // unreadable now: the job's own message says enough
    }
    if (damaged.empty())
        return {};
    return Quoted(NamedInput) + " looks damaged: its encrypted data is " + damaged +
           ", which no passphrase, cipher or hash decrypts to real data";
}

std::string FailureText(const EFileJob& e, const std::string& NamedInput) {
    if (e.Cause() == TJobFailure::OutputExists)
        return std::string(e.what()) + " (use -f to replace it)";
    if (e.Cause() == TJobFailure::LooksLikeNoise) {
        if (const std::string damaged = DamagedFileText(NamedInput); !damaged.empty())
            return damaged + "; nothing was written (--anyway writes the output regardless)";
        return std::string(e.what()) +
               " (lockvane-cli identify looks for the right pair; --anyway writes the output regardless)";
    }
    return e.what();
}

namespace {

std::vector<OptionRule> FileJobRulesFor(bool encrypt) {
    std::vector<OptionRule> rules = {{"-c", "--cipher", true},
                                     {"-H", "--hash", true},
                                     {"-p", "--passphrase-file", true},
                                     {"", "--passphrase-fd", true},
                                     {"-f", "--force", false},
                                     {"", "--codepage", true},
                                     {"-r", "--recursive", false},
                                     {"-t", "--target-directory", true},
                                     {"-j", "--jobs", true},
                                     {"-h", "--help", false}};
    if (encrypt) {
        rules.push_back({"", "--format", true});
        rules.push_back({"", "--kdf", true});
    } else {
        rules.push_back({"", "--anyway", false});
        rules.push_back({"", "--memory-limit", true});
    }
    return rules;
}

}  // namespace

const std::vector<OptionRule>& EncryptRules() {
    static const std::vector<OptionRule> rules = FileJobRulesFor(true);
    return rules;
}

const std::vector<OptionRule>& DecryptRules() {
    static const std::vector<OptionRule> rules = FileJobRulesFor(false);
    return rules;
}

TFileJobSettings ReadFileJobSettings(const ParsedArgs& a, bool encrypt) {
    TFileJobSettings s;
    s.encrypt = encrypt;
    s.cipher = &CipherByName(a.Value("--cipher").value_or(kDefaultCipher));
    s.hash = &HashByName(a.Value("--hash").value_or(kDefaultHash));
    s.codepage = a.Value("--codepage").value_or("");
    if (!s.codepage.empty()) {
        try {
            WideToAnsi(u"", s.codepage);
        } catch (const std::exception&) {
            throw UsageError("unknown code page '" + s.codepage + "'");
        }
    }
    s.force = a.Flag("--force");
    s.cipherGiven = a.Value("--cipher").has_value();
    s.hashGiven = a.Value("--hash").has_value();
    if (const auto format = a.Value("--format")) {
        if (*format == "authenticated")
            s.format = TFileFormat::Authenticated;
        else if (*format != "legacy")
            throw UsageError("unknown format '" + *format + "' (authenticated or legacy)");
    }
    if (const auto kdf = a.Value("--kdf")) {
        if (s.format != TFileFormat::Authenticated)
            throw UsageError("--kdf applies to encrypt --format authenticated");
        const std::optional<TKdfPreset> preset = PresetByName(*kdf);
        if (!preset)
            throw UsageError("unknown key stretching preset '" + *kdf + "' (light, standard or strong)");
        s.keyStretching = PresetSettings(*preset);
    }
    if (a.Value("--memory-limit"))
        s.memoryLimitKiB = MemoryLimitOption(a);
    if (s.format == TFileFormat::Authenticated) {
        // Its own defaults: the legacy ones are not allowed in it.
        if (!s.cipherGiven)
            s.cipher = &CipherByName("Rijndael");
        if (!s.hashGiven)
            s.hash = &HashByName("SHA256");
        if (!auth::Allows(*s.cipher) || !auth::Allows(*s.hash))
            throw UsageError("the authenticated format allows only " + auth::AllowedChoicesText() + " (" +
                             s.cipher->GetAlgorithm() + " and " + s.hash->GetAlgorithm() +
                             " are for --format legacy)");
    }
    s.anyway = a.Flag("--anyway");
    return s;
}

uint64_t MemoryLimitOption(const ParsedArgs& a) {
    const std::string text = a.Value("--memory-limit").value_or("");
    char* end = nullptr;
    const unsigned long long mib = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || mib == 0 || mib > (uint64_t{1} << 32))
        throw UsageError("--memory-limit needs a number of MiB");
    return static_cast<uint64_t>(mib) * 1024;
}

void CheckChoicesAgainstFile(const TFileJobSettings& settings, const std::string& input, const std::string& cipher,
                             const std::string& hash) {
    const bool cipherDiffers = settings.cipherGiven && settings.cipher->GetAlgorithm() != cipher;
    const bool hashDiffers = settings.hashGiven && settings.hash->GetAlgorithm() != hash;
    if (cipherDiffers || hashDiffers)
        throw std::runtime_error("'" + input + "' is an authenticated file that records " + cipher + " and " + hash +
                                 ", not " + (cipherDiffers ? settings.cipher->GetAlgorithm() : cipher) + " and " +
                                 (hashDiffers ? settings.hash->GetAlgorithm() : hash) +
                                 " (leave out -c and -H: the file names its own)");
}

// The passphrase as text. Its bytes are read in the locale's encoding; bytes that are not valid
// there are refused rather than replaced, since a replacement would make different passphrases
// give the same key.
TSecretText ObtainPassphrase(const ParsedArgs& a, bool encrypt, bool stdinIsData) {
    std::string typed = ObtainPassphraseBytes(a, encrypt, stdinIsData);
    std::optional<std::u16string> text = AnsiToWideExact(typed, LocaleCodePage());
    WipeString(typed);
    if (!text)
        throw std::runtime_error("the passphrase is not valid " + LocaleCodePage() +
                                 " text (the locale's encoding); give it in that encoding (--codepage CP then "
                                 "chooses the code page it is hashed in)");
    TSecretText result(*text);
    SecureZero(text->data(), text->capacity() * sizeof(char16_t));
    return result;
}

void RefuseTerminalOutput(int fd, const std::string& name) {
    if (::isatty(fd))
        throw std::runtime_error("refusing to write binary output to the terminal (" + name +
                                 "); redirect it to a file or a pipe");
}

// Divides by 1024 until the value is below 1024 or the unit is TiB: 2621440 becomes 2560, then
// 2.5, giving "2.5 MiB". Plain bytes get no decimal.
std::string ByteCountText(double bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof(text), unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return text;
}
