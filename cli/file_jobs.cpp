#include "cli/file_jobs.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "cli/algorithms.h"
#include "cli/passphrase.h"
#include "platform/CodePage.h"
#include "platform/SecureWipe.h"

namespace {

void WipeString(std::string& s) {
    SecureZero(s.data(), s.size());
    s.clear();
}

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
    }
    return first;
}

}  // namespace

std::string FailureText(const EFileJob& e) {
    if (e.Cause() == TJobFailure::OutputExists)
        return std::string(e.what()) + " (use -f to replace it)";
    if (e.Cause() == TJobFailure::LooksLikeNoise)
        return std::string(e.what()) +
               " (lockvane-cli identify looks for the right pair; --anyway writes the output regardless)";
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
    if (!encrypt)
        rules.push_back({"", "--anyway", false});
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
    s.anyway = a.Flag("--anyway");
    return s;
}

// The passphrase as text. Its bytes are read in the locale's encoding; bytes that are not valid
// there are refused rather than replaced, since a replacement would make different passphrases
// give the same key.
std::u16string ObtainPassphrase(const ParsedArgs& a, bool encrypt, bool stdinIsData) {
    std::string typed = ObtainPassphraseBytes(a, encrypt, stdinIsData);
    std::optional<std::u16string> text = AnsiToWideExact(typed, LocaleCodePage());
    WipeString(typed);
    if (!text)
        throw std::runtime_error("the passphrase is not valid " + LocaleCodePage() +
                                 " text (the locale's encoding); give it in that encoding (--codepage CP then "
                                 "chooses the code page it is hashed in)");
    std::u16string result = std::move(*text);
    WipePassphrase(*text);
    return result;
}

void WipePassphrase(std::u16string& text) {
    SecureZero(text.data(), text.capacity() * sizeof(char16_t));
}

void RefuseTerminalOutput(int fd, const std::string& name) {
    if (::isatty(fd))
        throw std::runtime_error("refusing to write binary output to the terminal (" + name +
                                 "); redirect it to a file or a pipe");
}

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
