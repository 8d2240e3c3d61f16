/*
 * Carries out the command-line tool's commands: each one checks its arguments, resolves algorithm
 * names through the registry, does its work and returns an exit status. Bad arguments leave as
 * UsageError. Encrypting and decrypting settle names, code page and file checks before asking for
 * a passphrase, then hand everything to RunFileJob. The raw cipher command instead drives the
 * component itself, from key setup through streaming to Burn. Hashing reports errors per file and
 * carries on, while the listing and the self-test walk the registry's class tables.
 */
#include "cli/commands.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "job/FileJob.h"
#include "cli/options.h"
#include "cli/passphrase.h"
#include "cli/signals.h"
#include "job/OutputFile.h"
#include "platform/Hex.h"
#include "crypto/registry.h"
#include "platform/CodePage.h"
#include "platform/SecureWipe.h"
#include "platform/Streams.h"

namespace {

// Used by both encrypt and decrypt when no name is given. Changing either default would stop files
// encrypted without options from decrypting without options. The usage text spells both names out
// again, so keep it in step.
const char* const kDefaultCipher = "3DES";
const char* const kDefaultHash = "Haval (256bit, 5 passes)";

// A null from the registry becomes a usage error here, so callers get a reference and need no
// check of their own.
const TDCP_cipherclass& CipherByName(const std::string& name) {
    if (const TDCP_cipherclass* c = FindCipherClass(name))
        return *c;
    throw UsageError("unknown cipher '" + name + "' (see 'lockvane-cli list')");
}

const TDCP_hashclass& HashByName(const std::string& name) {
    if (const TDCP_hashclass* h = FindHashClass(name))
        return *h;
    throw UsageError("unknown hash '" + name + "' (see 'lockvane-cli list')");
}

// Zeroing comes before clear, because clear only resets the length and leaves the characters in
// memory. The string is taken by reference, since wiping a copy would leave the caller's text
// behind.
void WipeString(std::string& s) {
    SecureZero(s.data(), s.size());
    s.clear();
}

// A named file or descriptor takes the place of the terminal prompt, and naming both is refused
// instead of ranking them. Only a passphrase typed for encryption is asked for twice: a typing
// slip there would lock the file under an unknown passphrase, while on decryption the user can
// simply try again.
std::string ObtainPassphraseBytes(const ParsedArgs& a, bool encrypt) {
    auto file = a.Value("--passphrase-file");
    auto fd = a.Value("--passphrase-fd");
    if (file && fd)
        throw UsageError("give either -p or --passphrase-fd, not both");
    if (file)
        return ReadPassphraseFromFile(*file);
    if (fd) {
        char* end = nullptr;
        long n = std::strtol(fd->c_str(), &end, 10);
        // "3" passes; "3x" stops at the x, and an empty value is caught by its own test. strtol
        // clamps numbers that are too large to LONG_MAX, which is above the limit of 1048576, so
        // the value fits an int when it is cast below.
        if (fd->empty() || *end != '\0' || n < 0 || n > 1 << 20)
            throw UsageError("--passphrase-fd needs a descriptor number");
        return ReadPassphraseFromFd(static_cast<int>(n));
    }
    std::string first = ReadPassphraseFromTerminal("Passphrase: ");
    if (encrypt) {
        std::string second = ReadPassphraseFromTerminal("Confirm passphrase: ");
        // The result is kept in a variable so the second copy can be wiped on both paths before
        // the mismatch is reported.
        const bool same = first == second;
        WipeString(second);
        if (!same) {
            WipeString(first);
            throw std::runtime_error("the passphrases do not match");
        }
    }
    return first;
}

// The passphrase as text. Its bytes are read in the locale's encoding; bytes that are not valid
// there are refused rather than replaced, since a replacement would make different passphrases
// give the same key.
std::u16string ObtainPassphrase(const ParsedArgs& a, bool encrypt) {
    std::string typed = ObtainPassphraseBytes(a, encrypt);
    std::optional<std::u16string> text = AnsiToWideExact(typed, LocaleCodePage());
    // Wiped before the result is tested, so the typed bytes are gone on the failing path as well.
    WipeString(typed);
    if (!text)
        throw std::runtime_error("the passphrase is not valid " + LocaleCodePage() +
                                 " text (the locale's encoding); give it in that encoding (--codepage CP then "
                                 "chooses the code page it is hashed in)");
    std::u16string result = std::move(*text);
    // Moving a short string usually copies its characters and leaves them in the source object, so
    // the source is zeroed over its whole capacity; its length may already be 0.
    SecureZero(text->data(), text->capacity() * sizeof(char16_t));
    return result;
}

// Wipes a byte buffer however the command ends.
struct TWipeBytes {
    std::vector<uint8_t>& bytes;
    ~TWipeBytes() { SecureZero(bytes.data(), bytes.size()); }
};

// Works on its own copy, so the caller can still quote the text as typed in an error message.
std::string Lower(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A stream on standard output that leaves the descriptor open.
std::unique_ptr<TFileStream> StdoutStream() { return std::make_unique<TFileStream>(::dup(STDOUT_FILENO), "standard output"); }

// A pipe has no size to ask for in advance. Holding all of standard input in memory gives
// CmdCipher a stream whose Size is known, at the cost of memory equal to the input.
std::unique_ptr<TMemoryStream> SlurpStdin() {
    auto m = std::make_unique<TMemoryStream>();
    TFileStream in(::dup(STDIN_FILENO), "standard input");
    uint8_t buf[65536];
    for (;;) {
        uint32_t n = in.Read(buf, sizeof(buf));
        if (n == 0)
            break;
        m->WriteBuffer(buf, n);
    }
    // CmdCipher takes the length as Size minus Position. Left at the end after 10 bytes, the
    // stream would give 10 - 10 = 0 and nothing would be processed.
    m->SetPosition(0);
    return m;
}

}  // namespace

// The option names, defaults and mode names in this text are written by hand. A change to the rule
// tables, the default names or the mode chain in CmdCipher has to be repeated here.
void PrintUsage(bool toStderr) {
    std::FILE* f = toStderr ? stderr : stdout;
    std::fputs(
        "Usage: lockvane-cli COMMAND [OPTIONS] ...\n"
        "Encrypts and decrypts files with a passphrase, in Lockvane's encrypted-file format.\n"
        "\n"
        "Commands:\n"
        "  encrypt [-c CIPHER] [-H HASH] [-p FILE | --passphrase-fd N] [-f] [--codepage CP] INPUT OUTPUT\n"
        "  decrypt [-c CIPHER] [-H HASH] [-p FILE | --passphrase-fd N] [-f] [--codepage CP] INPUT OUTPUT\n"
        "  hash -H HASH [FILE...]       print \"HEXDIGEST  NAME\" per file; no FILE or \"-\" reads stdin\n"
        "  cipher -c CIPHER -k KEYHEX [--key-bits N] [--iv IVHEX] [-m cbc|cfb8|cfb|ofb|ctr] [-d] [-f] [INPUT [OUTPUT]]\n"
        "                               run one cipher component over INPUT (default stdin) into OUTPUT\n"
        "                               (default stdout); no --iv uses the encrypted zero block\n"
        "  list                         ciphers and hashes with their ids and sizes\n"
        "  selftest                     run every component's known-answer test\n"
        "\n"
        "Options:\n"
        "  -c, --cipher NAME            cipher (default 3DES); names ignore case, blanks and hyphens\n"
        "  -H, --hash NAME              hash (default \"Haval (256bit, 5 passes)\")\n"
        "  -p, --passphrase-file FILE   take the passphrase from the first line of FILE\n"
        "      --passphrase-fd N        take the passphrase from the first line read from descriptor N\n"
        "                               (otherwise it is read from the terminal without echo)\n"
        "  -f, --force                  replace an existing OUTPUT\n"
        "      --codepage CP            code page the passphrase is hashed in (as LOCKVANE_CODEPAGE)\n"
        "  -h, --help                   show this help;  --version  show the version\n"
        "\n"
        "Exit status: 0 success, 1 failure, 2 usage error, 128+N stopped by signal N (130 for Ctrl-C).\n",
        f);
}

const std::vector<OptionRule>& EncryptDecryptRules() {
    // A static local is built on the first call and lives until the program ends, so the returned
    // reference stays valid for callers.
    static const std::vector<OptionRule> rules = {
        {"-c", "--cipher", true},      {"-H", "--hash", true},   {"-p", "--passphrase-file", true},
        {"", "--passphrase-fd", true}, {"-f", "--force", false}, {"", "--codepage", true},
        {"-h", "--help", false}};
    return rules;
}

const std::vector<OptionRule>& CipherRules() {
    static const std::vector<OptionRule> rules = {
        {"-c", "--cipher", true}, {"-k", "--key", true},      {"", "--key-bits", true}, {"", "--iv", true},
        {"-m", "--mode", true},   {"-d", "--decrypt", false}, {"-f", "--force", false}, {"-h", "--help", false}};
    return rules;
}

int CmdEncryptDecrypt(bool encrypt, const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, EncryptDecryptRules());
    // Tested before the operand count, so asking for help works without INPUT and OUTPUT.
    if (a.Flag("--help")) {
        PrintUsage(false);
        return 0;
    }
    if (a.Positionals().size() != 2)
        throw UsageError(std::string(encrypt ? "encrypt" : "decrypt") + " needs INPUT and OUTPUT");
    const std::string input = a.Positionals()[0];
    const std::string output = a.Positionals()[1];
    // Names are resolved this early so that a misspelt cipher or hash fails before the user has
    // typed a passphrase.
    const TDCP_cipherclass& cipherClass = CipherByName(a.Value("--cipher").value_or(kDefaultCipher));
    const TDCP_hashclass& hashClass = HashByName(a.Value("--hash").value_or(kDefaultHash));
    const std::string codepage = a.Value("--codepage").value_or("");
    if (!codepage.empty()) {
        try {
            // Run only for its exception: the converted text is dropped, and a throw means the
            // code page name was not accepted. Without this probe a bad name would surface only
            // after the passphrase prompt.
            WideToAnsi(u"", codepage);
        } catch (const std::exception&) {
            throw UsageError("unknown code page '" + codepage + "'");
        }
    }

    TFileJobParams params;
    params.ModeEncrypt = encrypt;
    params.InputFile = input;
    params.OutputFile = output;
    params.CodePage = codepage;
    params.ReplaceExisting = a.Flag("--force");
    // The same checks the job makes, before the passphrase is asked for; the job repeats them,
    // and its final rename refuses a file that appears in the meantime.
    try {
        CheckFileJob(params);
    } catch (const EFileJob& e) {
        // Only an existing output has a remedy on the command line, so only that message gets the
        // hint. Other causes are rethrown unchanged and keep their type.
        if (e.Cause() == TJobFailure::OutputExists)
            throw std::runtime_error(std::string(e.what()) + " (use -f to replace it)");
        throw;
    }
    params.Passphrase = ObtainPassphrase(a, encrypt);

    std::unique_ptr<TDCP_cipher> cipher(cipherClass.Create());
    std::unique_ptr<TDCP_hash> hash(hashClass.Create());
    // Progress is drawn only on a terminal, so a redirected error log is not filled with carriage
    // returns.
    const bool showProgress = ::isatty(STDERR_FILENO);
    if (showProgress) {
        const char* verb = encrypt ? "Encrypting" : "Decrypting";
        // The carriage return makes each report overwrite the last one, and %3d keeps the width
        // steady from 0 to 100. The lambda copies the verb pointer, which refers to a string
        // literal and so stays valid.
        cipher->SetOnProgressEvent([verb](const void*, int32_t pct) {
            std::fprintf(stderr, "\r%s: %3d%%", verb, pct);
            std::fflush(stderr);
        });
    }
    // A destructor ends the progress line, so later output starts on a fresh line even when the
    // job throws.
    struct TEndProgressLine {
        bool on;
        ~TEndProgressLine() {
            if (on)
                std::fputc('\n', stderr);
        }
    } endLine{showProgress};

    // Must exist before the job starts. Being declared after cipher, it is destroyed first, while
    // the cipher it was given still exists.
    TStopOnSignals stop(*cipher);
    const TJobOutcome outcome = RunFileJob(std::move(params), *cipher, *hash);
    SecureZero(params.Passphrase.data(), params.Passphrase.capacity() * sizeof(char16_t));
    if (outcome == TJobOutcome::Cancelled) {
        const int sig = TStopOnSignals::Received();
        std::fprintf(stderr, "\nlockvane-cli: stopped by %s; '%s' was left as it was\n",
                     sig ? strsignal(sig) : "a signal", output.c_str());
        // SIGTERM, 15 on Linux, gives 143. If no signal was recorded, SIGINT stands in and the
        // status is 130.
        return 128 + (sig ? sig : SIGINT);
    }
    return 0;
}

// One hash object and one digest buffer serve all the files in turn. A file that fails is reported
// and sets the status to 1, but the remaining files are still hashed.
int CmdHash(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, {{"-H", "--hash", true}, {"-h", "--help", false}});
    if (a.Flag("--help")) {
        PrintUsage(false);
        return 0;
    }
    auto name = a.Value("--hash");
    if (!name)
        throw UsageError("hash needs -H HASH");
    const TDCP_hashclass& hashClass = HashByName(*name);
    std::vector<std::string> files = a.Positionals();
    if (files.empty())
        files.push_back("-");
    std::unique_ptr<TDCP_hash> hash(hashClass.Create());
    // The size is given in bits: 256 bits make 32 bytes here and 64 hex digits in the output.
    std::vector<uint8_t> digest(static_cast<size_t>(hashClass.GetHashSize() / 8));
    int status = 0;
    for (const std::string& file : files) {
        try {
            // The duplicate shares its read position with standard input, so a second "-" in the
            // list continues where the first one stopped.
            std::unique_ptr<TFileStream> in = file == "-" ? std::make_unique<TFileStream>(::dup(STDIN_FILENO), "standard input")
                                                          : std::make_unique<TFileStream>(file, fmOpenRead);
            // Restarts the shared object for each file; without it, state from the previous file
            // could enter this digest.
            hash->Init();
            std::vector<uint8_t> buf(1 << 16);
            for (;;) {
                uint32_t n = in->Read(buf.data(), static_cast<uint32_t>(buf.size()));
                if (n == 0)
                    break;
                hash->Update(buf.data(), n);
            }
            hash->Final(digest.data());
            std::string hex;
            static const char* kDigits = "0123456789abcdef";
            for (uint8_t b : digest) {
                // High half first: 0xa7 gives b >> 4 = 10, printed as 'a', then b & 15 = 7,
                // printed as '7'.
                hex += kDigits[b >> 4];
                hex += kDigits[b & 15];
            }
            std::printf("%s  %s\n", hex.c_str(), file.c_str());
        } catch (const std::exception& e) {
            // A read error can leave the hash half fed, so its state is discarded before the next
            // file.
            hash->Burn();
            std::fprintf(stderr, "lockvane-cli: %s\n", e.what());
            status = 1;
        }
    }
    return status;
}

int CmdCipher(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, CipherRules());
    if (a.Flag("--help")) {
        PrintUsage(false);
        return 0;
    }
    auto cipherName = a.Value("--cipher");
    auto keyHex = a.Value("--key");
    if (!cipherName || !keyHex)
        throw UsageError("cipher needs -c CIPHER and -k KEYHEX");
    if (a.Positionals().size() > 2)
        throw UsageError("cipher takes at most INPUT and OUTPUT");
    const TDCP_cipherclass& cipherClass = CipherByName(*cipherName);

    // The second argument names the value in the error message, so the key and the IV share one
    // parser.
    auto fromHex = [](const std::string& hex, const char* what) {
        std::optional<std::vector<uint8_t>> bytes = ParseHex(hex);
        if (!bytes)
            throw UsageError(std::string(what) + " must be an even number of hex digits");
        return std::move(*bytes);
    };
    std::vector<uint8_t> key = fromHex(*keyHex, "the key");
    TWipeBytes wipeKey{key};
    // Without --key-bits the whole key counts: 48 hex digits are 24 bytes, or 192 bits. The option
    // can only lower this, never reach past the bytes supplied.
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
    auto* block = dynamic_cast<TDCP_blockcipher*>(cipher.get());
    std::vector<uint8_t> iv;
    if (auto ivHex = a.Value("--iv")) {
        iv = fromHex(*ivHex, "the IV");
        if (!block)
            throw UsageError(cipherClass.GetAlgorithm() + " is a stream cipher and takes no IV");
        // BlockSize is in bits, so a 128-bit block needs 16 bytes, or 32 hex digits. An IV of any
        // other length is refused, which lets an empty vector mean further down that no IV was
        // given.
        if (iv.size() != static_cast<size_t>(block->BlockSize() / 8))
            throw UsageError("the IV must be " + std::to_string(block->BlockSize() / 8) + " bytes");
    }
    // The default also stands for a stream cipher, where it has no effect because SetCipherMode is
    // called only through block.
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

    // A missing operand counts as "-", so the command works in a pipeline with no operands, or
    // with INPUT alone to write to standard output.
    const std::string inName = a.Positionals().size() > 0 ? a.Positionals()[0] : "-";
    const std::string outName = a.Positionals().size() > 1 ? a.Positionals()[1] : "-";

    // Everything is checked before anything is created; the output follows the job's policy
    // (a temporary renamed into place on success, never a clobbered file on failure).
    std::unique_ptr<TStream> in;
    struct stat inStat{};
    if (inName == "-") {
        in = SlurpStdin();
        ::fstat(STDIN_FILENO, &inStat);
    } else {
        auto file = std::make_unique<TFileStream>(inName, fmOpenRead);
        ::fstat(file->Handle(), &inStat);
        in = std::move(file);
    }
    // Stays null for standard output; that null later selects the stream to write to and skips the
    // commit.
    std::unique_ptr<TJobOutput> output;
    if (outName != "-") {
        try {
            output = std::make_unique<TJobOutput>(outName, inStat, a.Flag("--force"));
        } catch (const EFileJob& e) {
            if (e.Cause() == TJobFailure::OutputExists)
                throw std::runtime_error(std::string(e.what()) + " (use -f to replace it)");
            throw;
        }
    }

    // A null IV pointer asks for the default start described in the usage text, the encrypted zero
    // block.
    cipher->Init(key.data(), keyBits, iv.empty() ? nullptr : iv.data());
    SecureZero(key.data(), key.size());
    if (block)
        block->SetCipherMode(mode);
    struct TBurn {
        TDCP_cipher& c;
        ~TBurn() { c.Burn(); }
    } burn{*cipher};

    std::unique_ptr<TStream> stdoutStream;
    // Both branches must yield a TStream reference: the cast fits the job output to that type, and
    // the assignment stores the new stream before it is dereferenced.
    TStream& out = output ? static_cast<TStream&>(output->Open()) : *(stdoutStream = StdoutStream());
    const int64_t size = in->Size() - in->Position();
    if (a.Flag("--decrypt"))
        cipher->DecryptStream(*in, out, size);
    else
        cipher->EncryptStream(*in, out, size);
    if (output)
        output->Commit();
    return 0;
}

int CmdList(const std::vector<std::string>& args) {
    if (!args.empty())
        throw UsageError("list takes no arguments");
    std::printf("Ciphers:\n");
    for (const auto& c : CipherClasses()) {
        // Block size is asked for only when the class is a block cipher; stream ciphers get a
        // fixed label.
        std::string block = c.IsBlockCipher() ? std::to_string(c.GetBlockSize()) + "-bit blocks" : "stream cipher";
        std::printf("  %-26s id %-3d  key up to %4d bits  %s\n", c.GetAlgorithm().c_str(), c.GetId(), c.GetMaxKeySize(),
                    block.c_str());
    }
    std::printf("Hashes:\n");
    for (const auto& h : HashClasses())
        std::printf("  %-26s id %-3d  digest %d bits\n", h.GetAlgorithm().c_str(), h.GetId(), h.GetHashSize());
    return 0;
}

// Runs every test even after a failure, so one run shows all the broken components.
int CmdSelftest(const std::vector<std::string>& args) {
    if (!args.empty())
        throw UsageError("selftest takes no arguments");
    int failures = 0;
    // Captures failures by reference, so both loops add to the same count.
    auto report = [&](const std::string& name, bool ok) {
        std::printf("%-26s %s\n", name.c_str(), ok ? "ok" : "FAILED");
        if (!ok)
            ++failures;
    };
    for (const auto& c : CipherClasses())
        report(c.GetAlgorithm(), c.SelfTest());
    for (const auto& h : HashClasses())
        report(h.GetAlgorithm(), h.SelfTest());
    // The count is reduced to 0 or 1, because two failures returned as 2 would read as a usage
    // error.
    return failures == 0 ? 0 : 1;
}
