// SPDX-License-Identifier: GPL-3.0-or-later
// cipher: one cipher component over a whole input, with a raw key and IV.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "cli/algorithms.h"
#include "cli/commands.h"
#include "cli/file_jobs.h"
#include "cli/options.h"
#include "cli/passphrase.h"
#include "cli/signals.h"
#include "crypto/cipher/blockcipher.h"
#include "job/JobError.h"
#include "job/OutputFile.h"
#include "job/Pipeline.h"
#include "platform/CpuBudget.h"
#include "platform/Hex.h"
#include "platform/SecureWipe.h"
#include "platform/Streams.h"

namespace {

// Wipes a byte buffer however the command ends.
struct TWipeBytes {
    // The buffer is held by reference, so declare this after the vector it wipes: locals are
    // destroyed in reverse order, and the bytes must still exist when the destructor runs.
    std::vector<uint8_t>& bytes;
    ~TWipeBytes() { SecureZero(bytes.data(), bytes.size()); }
};

std::string Lower(std::string s) {
    // tolower is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast to unsigned char.
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A stream on a duplicate of a standard descriptor, so that closing it leaves the caller's open.
std::unique_ptr<TFileStream> StandardStream(int fd, const char* name) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        throw std::runtime_error(std::string("cannot use ") + name + ": " + std::strerror(errno));
    return std::make_unique<TFileStream>(copy, name);
}

// A named input must be a regular file, as for encrypt and decrypt: a named pipe would wait for
// a writer and a device such as /dev/zero would never end ('-' is the way to stream).
std::unique_ptr<TFileStream> OpenNamedInput(const std::string& name, struct stat& st) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw std::runtime_error("cannot read input file " + Quoted(name) + ": " + std::strerror(errno));
    auto file = std::make_unique<TFileStream>(fd, name);
    if (::fstat(fd, &st) != 0)
        throw std::runtime_error("cannot read input file " + Quoted(name) + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw std::runtime_error("input " + Quoted(name) +
                                 (S_ISDIR(st.st_mode) ? " is a folder, not a file"
                                                      : " is not a regular file (pipes and devices are read only as "
                                                        "standard input, '-')"));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return file;
}

// The key as hex text: from --key-file, --key-fd, -k (with a warning: a command line is visible
// to every local user) or, failing those, the terminal without echo.
std::string KeyText(const ParsedArgs& a) {
    const auto file = a.Value("--key-file");
    const auto fd = a.Value("--key-fd");
    const auto inline_ = a.Value("--key");
    if ((file ? 1 : 0) + (fd ? 1 : 0) + (inline_ ? 1 : 0) > 1)
        throw UsageError("give one of --key-file, --key-fd and -k");
    if (file)
        return ReadPassphraseFromFile(*file);
    if (fd) {
        char* end = nullptr;
        const long n = std::strtol(fd->c_str(), &end, 10);
        if (fd->empty() || *end != '\0' || n < 0 || n > 1 << 20)
            throw UsageError("--key-fd needs a descriptor number");
        return ReadPassphraseFromFd(static_cast<int>(n));
    }
    if (inline_) {
        std::fputs("lockvane-cli: warning: -k puts the key on the command line, where every local user can read "
                   "it (ps, /proc/PID/cmdline); use --key-file FILE or --key-fd N\n",
                   stderr);
        return *inline_;
    }
    return ReadPassphraseFromTerminal("Key (hex): ");
}

}  // namespace

const std::vector<OptionRule>& CipherRules() {
    static const std::vector<OptionRule> rules = {
        {"-c", "--cipher", true},   {"", "--key-file", true}, {"", "--key-fd", true},    {"-k", "--key", true},
        {"", "--key-bits", true},   {"", "--iv", true},       {"-m", "--mode", true},    {"-d", "--decrypt", false},
        {"-f", "--force", false},   {"-h", "--help", false}};
    return rules;
}

int CmdCipher(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, CipherRules());
    if (a.Flag("--help")) {
        PrintUsage(false);
        return 0;
    }
    auto cipherName = a.Value("--cipher");
    if (!cipherName)
        throw UsageError("cipher needs -c CIPHER");
    if (a.Positionals().size() > 2)
        throw UsageError("cipher takes at most INPUT and OUTPUT");
    const TDCP_cipherclass& cipherClass = CipherByName(*cipherName);

    auto fromHex = [](const std::string& hex, const char* what) {
        std::optional<std::vector<uint8_t>> bytes = ParseHex(hex);
        if (!bytes)
            throw UsageError(std::string(what) + " must be an even number of hex digits");
        return std::move(*bytes);
    };
    std::vector<uint8_t> key;
    TWipeBytes wipeKey{key};
    {
        std::string keyHex = KeyText(a);
        std::optional<std::vector<uint8_t>> bytes = ParseHex(keyHex);
        SecureZero(keyHex.data(), keyHex.capacity());
        if (!bytes || bytes->empty()) {
            if (bytes)
                SecureZero(bytes->data(), bytes->size());
            throw UsageError("the key must be a non-empty, even number of hex digits");
        }
        key.swap(*bytes);
    }
    uint32_t keyBits = static_cast<uint32_t>(key.size() * 8);
    if (auto kb = a.Value("--key-bits")) {
        char* end = nullptr;
        unsigned long v = std::strtoul(kb->c_str(), &end, 10);
        if (kb->empty() || *end != '\0')
            throw UsageError("--key-bits needs a number");
        if (v > key.size() * 8)
            throw UsageError("--key-bits is larger than the key given");
        keyBits = static_cast<uint32_t>(v);
    }
    std::unique_ptr<TDCP_cipher> cipher(cipherClass.Create());
    TDCP_blockcipher* block = AsBlockCipher(*cipher);
    std::vector<uint8_t> iv;
    if (auto ivHex = a.Value("--iv")) {
        iv = fromHex(*ivHex, "the IV");
        if (!block)
            throw UsageError(cipherClass.GetAlgorithm() + " is a stream cipher and takes no IV");
        if (iv.size() != static_cast<size_t>(block->BlockSize() / 8))
            throw UsageError("the IV must be " + std::to_string(block->BlockSize() / 8) + " bytes");
    }
    TDCP_ciphermode mode = cmCBC;
    if (auto m = a.Value("--mode")) {
        const std::string lm = Lower(*m);
        if (lm == "cbc")
            mode = cmCBC;
        else if (lm == "cfb8")
            mode = cmCFB8bit;
        else if (lm == "cfb")
            mode = cmCFBblock;
        else if (lm == "ofb")
            mode = cmOFB;
        else if (lm == "ctr")
            mode = cmCTR;
        else
            throw UsageError("unknown mode '" + *m + "' (cbc, cfb8, cfb, ofb or ctr)");
        if (!block)
            throw UsageError(cipherClass.GetAlgorithm() + " is a stream cipher and has no modes");
    }

    const std::string inName = a.Positionals().size() > 0 ? a.Positionals()[0] : "-";
    const std::string outName = a.Positionals().size() > 1 ? a.Positionals()[1] : "-";

    // Everything is checked before anything is created; the output follows the job's policy
    // (a temporary renamed into place on success, never a clobbered file on failure or Ctrl-C).
    std::unique_ptr<TFileStream> in;
    struct stat inStat {};
    const bool sizeKnown = inName != "-";
    if (sizeKnown) {
        in = OpenNamedInput(inName, inStat);
    } else {
        in = StandardStream(STDIN_FILENO, "standard input");
        ::fstat(STDIN_FILENO, &inStat);
    }
    std::unique_ptr<TJobOutput> output;
    if (outName != "-") {
        try {
            output = std::make_unique<TJobOutput>(outName, inStat, a.Flag("--force"),
                                                  a.Flag("--decrypt") && sizeKnown ? TNewOutputMode::LikeInput
                                                                                   : TNewOutputMode::Umask);
        } catch (const EFileJob& e) {
            throw std::runtime_error(FailureText(e));
        }
    } else if (::isatty(STDOUT_FILENO)) {
        throw std::runtime_error("refusing to write binary output to the terminal (standard output); redirect it "
                                 "to a file or a pipe");
    }

    const int64_t size = sizeKnown ? static_cast<int64_t>(inStat.st_size) : -1;
    cipher->Init(key.data(), keyBits, iv.empty() ? nullptr : iv.data());
    if (block)
        block->SetCipherMode(mode);
    // Decryption of a file in a mode that chains on ciphertext runs on every core the process may
    // use, as the file job's does: one more instance keyed alike per further core.
    std::vector<std::unique_ptr<TDCP_cipher>> helpers;
    struct TBurn {
        TDCP_cipher& c;
        std::vector<std::unique_ptr<TDCP_cipher>>& helpers;
        ~TBurn() {
            c.Burn();
            for (auto& h : helpers)
                h->Burn();
        }
    } burn{*cipher, helpers};
    const int64_t unit = PipelineShapeFor(*cipher, size).Unit;
    if (a.Flag("--decrypt") && CanSplitDecryption(*cipher) && size > unit) {
        const int64_t cores = std::min<int64_t>(UsableCpuCount(), (size + unit - 1) / unit);
        for (int64_t k = 1; k < cores; ++k) {
            helpers.emplace_back(cipherClass.Create());
            helpers.back()->Init(key.data(), keyBits, iv.empty() ? nullptr : iv.data());
            static_cast<TDCP_blockcipher&>(*helpers.back()).SetCipherMode(mode);
        }
    }
    SecureZero(key.data(), key.size());

    TStopOnSignals stop(*cipher);
    auto stopped = [&]() {
        if (output)
            output->Discard();
        const int sig = TStopOnSignals::Received();
        std::fprintf(stderr, "\nlockvane-cli: stopped by %s; '%s' was left as it was\n",
                     sig ? strsignal(sig) : "a signal", outName.c_str());
        return 128 + (sig ? sig : SIGINT);
    };
    std::unique_ptr<TFileStream> stdoutStream;
    TFileStream* out = nullptr;
    if (output) {
        out = output->Open([&] { return cipher->CancelByCallingThread(); });
        if (!out)
            return stopped();
    } else {
        stdoutStream = StandardStream(STDOUT_FILENO, "standard output");
        out = stdoutStream.get();
    }
    std::vector<TDCP_cipher*> extra;
    for (auto& h : helpers)
        extra.push_back(h.get());
    int64_t done;
    try {
        done = RunPipeline(*cipher, extra, !a.Flag("--decrypt"), *in, *out, size);
    } catch (const EWriteError& e) {
        throw std::runtime_error("cannot write output " + Quoted(outName) + ": " + std::strerror(e.ErrorCode()));
    } catch (const EReadError& e) {
        throw std::runtime_error("cannot read input " + Quoted(inName) + ": " +
                                 (e.ErrorCode() ? std::strerror(e.ErrorCode()) : e.what()));
    }
    if (cipher->CancelByCallingThread())
        return stopped();
    // As for the file job: the input must end where its size said (the system's /proc and /sys
    // files report a size of 0 and would give an empty output).
    if (sizeKnown) {
        struct stat after {};
        uint8_t probe;
        if (done != size || ::fstat(in->Handle(), &after) != 0 || after.st_size != inStat.st_size ||
            in->Read(&probe, 1) != 0)
            throw std::runtime_error("the input file " + Quoted(inName) +
                                     " changed while it was read, or its size does not tell its length (as "
                                     "for the system's /proc files)");
    }
    in.reset();
    if (output)
        output->Commit();
    return 0;
}
