// SPDX-License-Identifier: GPL-3.0-or-later
// Decryption of arbitrary bytes with every cipher and hash pair: the first input bytes choose the
// pair, a cut point and the passphrase, the rest is the encrypted file. The components decrypt it
// alike in one call or two; the whole file job either refuses it for a reason the input explains
// (too short, empty passphrase) or writes exactly what the components give.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "crypto/registry.h"
#include "job/AuthenticatedFormat.h"
#include "job/FileJob.h"
#include "platform/CodePage.h"

namespace {

// One private folder for the whole run, removed when the fuzzer exits. A memory file system is
// preferred: the job syncs its output and folder, which on a disk would dominate each run.
class TFolder {
public:
    TFolder() {
        std::error_code ec;
        const auto base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                        : std::filesystem::temp_directory_path();
        fPath = (base / "lockvane-fuzz-XXXXXX").string();
        if (!::mkdtemp(fPath.data()))
            std::abort();
    }
    ~TFolder() {
        std::error_code ec;
        std::filesystem::remove_all(fPath, ec);
    }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

const std::string& Folder() {
    static const TFolder folder;
    return folder.Path();
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// What the file should decrypt to, computed from the components alone: the key is the start of
// Hash(salt || passphrase bytes), the IV block follows the salt, the rest is the ciphertext.
// With a cut, the body is decrypted in two calls, the first of `cut` bytes.
std::vector<uint8_t> Expected(const std::string& file, const std::string& passBytes, const TDCP_cipherclass& cc,
                              const TDCP_hashclass& hc, size_t cut) {
    std::unique_ptr<TDCP_cipher> cipher(cc.Create());
    std::unique_ptr<TDCP_hash> hash(hc.Create());
    const size_t header = HeaderSize(*cipher);
    std::vector<uint8_t> digest(static_cast<size_t>(hc.GetHashSize() / 8));
    hash->Init();
    hash->Update(file.data(), 8);
    hash->UpdateStr(passBytes);
    hash->Final(digest.data());
    cipher->Init(digest.data(), JobKeyBits(*cipher, *hash), header > 8 ? file.data() + 8 : nullptr);
    std::vector<uint8_t> body(file.begin() + static_cast<long>(header), file.end());
    if (cut == std::string::npos) {
        cipher->Decrypt(body.data(), body.data(), static_cast<uint32_t>(body.size()));
    } else {
        cipher->Decrypt(body.data(), body.data(), static_cast<uint32_t>(cut));
        cipher->Decrypt(body.data() + cut, body.data() + cut, static_cast<uint32_t>(body.size() - cut));
    }
    cipher->Burn();
    return body;
}

// The whole job over the file; false when it refused the file for a reason the input explains.
bool RunJob(const std::string& file, const std::u16string& passphrase, const TDCP_cipherclass& cc,
            const TDCP_hashclass& hc, std::vector<uint8_t>& result) {
    const std::string input = Folder() + "/in", output = Folder() + "/out";
    {
        std::ofstream f(input, std::ios::binary | std::ios::trunc);
        f.write(file.data(), static_cast<std::streamsize>(file.size()));
        if (!f)
            std::abort();
    }
    std::remove(output.c_str());
    TFileJobParams p;
    p.ModeEncrypt = false;
    p.InputFile = input;
    p.OutputFile = output;
    p.Passphrase = passphrase;
    p.CodePage = "UTF-8";
    p.ReplaceExisting = true;
    std::unique_ptr<TDCP_cipher> cipher(cc.Create());
    std::unique_ptr<TDCP_hash> hash(hc.Create());
    try {
        if (RunFileJob(std::move(p), *cipher, *hash) != TJobOutcome::Completed)
            std::abort();
    } catch (const EFileJob& e) {
        const bool explained = (e.Cause() == TJobFailure::InputTooShort && file.size() < HeaderSize(*cipher)) ||
                               (e.Cause() == TJobFailure::Passphrase && passphrase.empty());
        if (!explained || std::filesystem::exists(output))
            std::abort();  // a failure the input does not explain, or an output left behind
        return false;
    }
    result = ReadAll(output);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const auto& ciphers = CipherClasses();
    const auto& hashes = HashClasses();
    const TDCP_cipherclass& cc = ciphers[in.ConsumeIntegralInRange<size_t>(0, ciphers.size() - 1)];
    const TDCP_hashclass& hc = hashes[in.ConsumeIntegralInRange<size_t>(0, hashes.size() - 1)];
    const size_t split = in.ConsumeIntegral<uint16_t>();
    const std::u16string passphrase = Utf8ToUtf16(in.ConsumeRandomLengthString(32));
    const std::string file = in.ConsumeRemainingBytesAsString();
    const std::string passBytes = WideToAnsi(passphrase, "UTF-8");
    // A file that starts with the authenticated format's magic goes to that format's reader, which
    // has a fuzz target of its own (authenticated_fuzz); this one holds the legacy reader.
    if (auth::HasMagic(file.data(), file.size()))
        return 0;

    std::unique_ptr<TDCP_cipher> probe(cc.Create());
    const size_t header = HeaderSize(*probe);
    const bool decryptable = file.size() >= header && !passBytes.empty();
    std::vector<uint8_t> expected;
    if (decryptable) {
        expected = Expected(file, passBytes, cc, hc, std::string::npos);
        // Block ciphers carry their chaining from call to call: cut anywhere on a block boundary,
        // the two calls give what one does. (RC4 starts its indices afresh on each call, as the
        // file format needs, so a cut changes its output.)
        if (cc.IsBlockCipher()) {
            const size_t block = static_cast<size_t>(cc.GetBlockSize() / 8);
            const size_t cut = split % (file.size() - header + 1) / block * block;
            if (Expected(file, passBytes, cc, hc, cut) != expected)
                std::abort();
        }
    }
    // The whole job on the first run and every 32nd (a job creates, syncs and renames files,
    // hundreds of times slower than the components), so that a reproduced input always takes it.
    static unsigned runs = 0;
    if (runs++ % 32 != 0)
        return 0;
    std::vector<uint8_t> written;
    if (RunJob(file, passphrase, cc, hc, written) != decryptable || (decryptable && written != expected))
        std::abort();
    return 0;
}
