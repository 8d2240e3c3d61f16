// SPDX-License-Identifier: GPL-3.0-or-later
// encrypt and decrypt: one INPUT into one OUTPUT ('-' for standard input or output), or many
// files at once (cli/batch.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "cli/commands.h"
#include "cli/file_jobs.h"
#include "cli/signals.h"
#include "job/AuthenticatedFormat.h"
#include "job/FileJob.h"

namespace {

// A named output that is a terminal (/dev/tty, /dev/pts/N) is refused like standard output.
void RefuseNamedTerminal(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return;
    const int fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;  // the job reports why it cannot be written
    struct TClose {
        int fd;
        ~TClose() { ::close(fd); }
    } close{fd};
    RefuseTerminalOutput(fd, name);
}

}  // namespace

int CmdEncryptDecrypt(bool encrypt, const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, encrypt ? EncryptRules() : DecryptRules());
    if (a.Flag("--help")) {
        PrintUsage(false);
        return 0;
    }
    const TFileJobSettings settings = ReadFileJobSettings(a, encrypt);
    const bool many = a.Positionals().size() > 2 || a.Flag("--recursive") || a.Value("--target-directory");
    if (many)
        return RunManyFileJobs(a, settings);
    if (a.Value("--jobs"))
        throw UsageError("-j applies to many files (more than two operands, -r or -t)");
    if (a.Positionals().size() != 2)
        throw UsageError(std::string(encrypt ? "encrypt" : "decrypt") +
                         " needs INPUT and OUTPUT (or FILE... with -t DIR or -r)");
    return RunOneFileJob(a, settings);
}

int RunOneFileJob(const ParsedArgs& a, const TFileJobSettings& settings) {
    const std::string input = a.Positionals()[0];
    const std::string output = a.Positionals()[1];
    TFileJobParams params;
    params.ModeEncrypt = settings.encrypt;
    params.CodePage = settings.codepage;
    params.ReplaceExisting = settings.force;
    params.Format = settings.format;
    params.KeyStretching = settings.keyStretching;
    params.MemoryLimitKiB = settings.memoryLimitKiB;
    if (input == "-") {
        params.InputFd = STDIN_FILENO;
        params.InputFile = "standard input";
    } else {
        params.InputFile = input;
    }
    if (output == "-") {
        RefuseTerminalOutput(STDOUT_FILENO, "standard output");
        params.OutputFd = STDOUT_FILENO;
        params.OutputFile = "standard output";
    } else {
        RefuseNamedTerminal(output);
        params.OutputFile = output;
    }
    // The same checks the job makes, before the passphrase is asked for; the job repeats them,
    // and its final rename refuses a file that appears in the meantime.
    try {
        CheckFileJob(params);
    } catch (const EFileJob& e) {
        throw std::runtime_error(FailureText(e));
    }
    // An authenticated file names its own cipher and hash and checks the passphrase itself; what
    // can be refused from its header is refused before the passphrase is asked for.
    if (!settings.encrypt && params.InputFd < 0) {
        if (const std::optional<auth::TFileInfo> info = auth::DescribeFile(input)) {
            CheckChoicesAgainstFile(settings, input, info->Cipher, info->Hash);
            auth::CheckMemoryLimit(info->Header.Argon2, settings.memoryLimitKiB);
        }
    }
    params.Passphrase = ObtainPassphrase(a, settings.encrypt, params.InputFd == STDIN_FILENO);
    // A decryption that looks like random bytes fails before its first byte is written, unless
    // --anyway, which only warns.
    bool looksLikeNoise = false;
    params.RefuseNoise = !settings.encrypt && !settings.anyway;
    if (!settings.encrypt && settings.anyway)
        params.OnNoise = [&looksLikeNoise] { looksLikeNoise = true; };

    std::unique_ptr<TDCP_cipher> cipher(settings.cipher->Create());
    std::unique_ptr<TDCP_hash> hash(settings.hash->Create());
    const bool showProgress = ::isatty(STDERR_FILENO);
    if (showProgress) {
        const char* verb = settings.encrypt ? "Encrypting" : "Decrypting";
        cipher->SetOnProgressEvent([verb](const void*, int32_t pct) {
            std::fprintf(stderr, "\r%s: %3d%%", verb, pct);
            std::fflush(stderr);
        });
        // An input of unknown size (a pipe) reports the bytes done instead.
        params.OnBytesDone = [verb](int64_t bytes) {
            std::fprintf(stderr, "\r%s: %s   ", verb, ByteCountText(static_cast<double>(bytes)).c_str());
            std::fflush(stderr);
        };
    }
    struct TEndProgressLine {
        bool on;
        ~TEndProgressLine() {
            if (on)
                std::fputc('\n', stderr);
        }
    } endLine{showProgress};

    TStopOnSignals stop(*cipher);
    TJobOutcome outcome;
    try {
        // The job takes the passphrase and wipes it once the key is derived.
        outcome = RunFileJob(std::move(params), *cipher, *hash);
    } catch (const EFileJob& e) {
        throw std::runtime_error(FailureText(e, input));
    }
    if (outcome == TJobOutcome::Cancelled) {
        const int sig = TStopOnSignals::Received();
        std::fprintf(stderr, "\nlockvane-cli: stopped by %s; '%s' was left as it was\n",
                     sig ? strsignal(sig) : "a signal", output.c_str());
        return 128 + (sig ? sig : SIGINT);
    }
    if (looksLikeNoise) {
        if (const std::string damaged = DamagedFileText(input); !damaged.empty()) {
            std::fprintf(stderr, "lockvane-cli: warning: %s\n", damaged.c_str());
            return 0;
        }
        std::fputs("lockvane-cli: warning: the decrypted data looks like random bytes; the passphrase, cipher or "
                   "hash may be wrong (lockvane-cli identify can look for the right pair)\n",
                   stderr);
    }
    return 0;
}
