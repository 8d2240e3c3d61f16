// cipher: one cipher component over a whole input, with a raw key and IV.
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "cli/algorithms.h"
#include "cli/commands.h"
#include "cli/file_jobs.h"
#include "cli/options.h"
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
    std::vector<uint8_t>& bytes;
    ~TWipeBytes() { SecureZero(bytes.data(), bytes.size()); }
};

std::string Lower(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A stream on standard output that leaves the descriptor open.
std::unique_ptr<TFileStream> StdoutStream() {
    return std::make_unique<TFileStream>(::dup(STDOUT_FILENO), "standard output");
}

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
    m->SetPosition(0);
    return m;
}

}  // namespace

const std::vector<OptionRule>& CipherRules() {
    static const std::vector<OptionRule> rules = {{"-c", "--cipher", true}, {"-k", "--key", true},
                                                  {"", "--key-bits", true}, {"", "--iv", true},
                                                  {"-m", "--mode", true},   {"-d", "--decrypt", false},
                                                  {"-f", "--force", false}, {"-h", "--help", false}};
    return rules;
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

    auto fromHex = [](const std::string& hex, const char* what) {
        std::optional<std::vector<uint8_t>> bytes = ParseHex(hex);
        if (!bytes)
            throw UsageError(std::string(what) + " must be an even number of hex digits");
        return std::move(*bytes);
    };
    std::vector<uint8_t> key = fromHex(*keyHex, "the key");
    TWipeBytes wipeKey{key};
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
    // (a temporary renamed into place on success, never a clobbered file on failure).
    std::unique_ptr<TStream> in;
    struct stat inStat {};
    if (inName == "-") {
        in = SlurpStdin();
        ::fstat(STDIN_FILENO, &inStat);
    } else {
        auto file = std::make_unique<TFileStream>(inName, fmOpenRead);
        ::fstat(file->Handle(), &inStat);
        in = std::move(file);
    }
    std::unique_ptr<TJobOutput> output;
    if (outName != "-") {
        try {
            output = std::make_unique<TJobOutput>(outName, inStat, a.Flag("--force"));
        } catch (const EFileJob& e) {
            throw std::runtime_error(FailureText(e));
        }
    }

    const int64_t size = in->Size() - in->Position();
    cipher->Init(key.data(), keyBits, iv.empty() ? nullptr : iv.data());
    if (block)
        block->SetCipherMode(mode);
    // Decryption in a mode that chains on ciphertext runs on every core the process may use, as
    // the file job's does: one more instance keyed alike per further core.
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

    std::unique_ptr<TStream> stdoutStream;
    TStream& out = output ? static_cast<TStream&>(output->Open()) : *(stdoutStream = StdoutStream());
    // Through the job's pipeline: reading ahead and writing behind while the cipher runs, with
    // the stream engine's bytes.
    std::vector<TDCP_cipher*> extra;
    for (auto& h : helpers)
        extra.push_back(h.get());
    if (RunPipeline(*cipher, extra, !a.Flag("--decrypt"), *in, out, size) != size)
        throw std::runtime_error("the input " + inName + " changed while it was read");
    if (output)
        output->Commit();
    return 0;
}
