// SPDX-License-Identifier: GPL-3.0-or-later
// lockvane-cli cipher over inputs of several 8 MiB chunks, in every mode, against the component's
// own stream engine in this process: the command runs through the job's pipeline (and decrypts
// CBC and block CFB on several cores), which must not change a byte, into a file or a pipe.
#include <gtest/gtest.h>

#include <memory>

#include "crypto/cipher/blockcipher.h"
#include "crypto/registry.h"
#include "platform/Streams.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vectors.h"

namespace {

std::vector<uint8_t> ViaEngine(const std::string& cipherName, const std::vector<uint8_t>& key,
                               const std::vector<uint8_t>& iv, TDCP_ciphermode mode, bool decrypt,
                               const std::vector<uint8_t>& data) {
    std::unique_ptr<TDCP_cipher> c(FindCipherClass(cipherName)->Create());
    c->Init(key.data(), static_cast<uint32_t>(key.size() * 8), iv.data());
    static_cast<TDCP_blockcipher&>(*c).SetCipherMode(mode);
    TMemoryStream in, out;
    in.WriteBuffer(data.data(), static_cast<uint32_t>(data.size()));
    in.SetPosition(0);
    const auto size = static_cast<int64_t>(data.size());
    decrypt ? c->DecryptStream(in, out, size) : c->EncryptStream(in, out, size);
    return out.Data();
}

TEST(CipherCommand, EveryModeGivesTheEnginesBytesOverSeveralChunksIntoFilesAndPipes) {
    TempDir dir;
    const auto data = RandomBytes((9u << 20) + 13, 5);  // a full chunk, then whole blocks and a partial one
    WriteFile(dir.File("in"), data);
    const struct {
        const char* cipher;
        int keyBytes, blockBytes;
    } ciphers[] = {{"Rijndael", 16, 16}, {"Blowfish", 16, 8}};
    const struct {
        const char* name;
        TDCP_ciphermode mode;
    } modes[] = {{"cbc", cmCBC}, {"cfb", cmCFBblock}, {"cfb8", cmCFB8bit}, {"ofb", cmOFB}, {"ctr", cmCTR}};
    for (const auto& c : ciphers) {
        const auto key = RandomBytes(static_cast<size_t>(c.keyBytes), 6);
        const auto iv = RandomBytes(static_cast<size_t>(c.blockBytes), 7);
        for (const auto& m : modes) {
            for (bool decrypt : {false, true}) {
                SCOPED_TRACE(std::string(c.cipher) + " " + m.name + (decrypt ? " -d" : ""));
                const std::vector<uint8_t> want = ViaEngine(c.cipher, key, iv, m.mode, decrypt, data);
                std::vector<std::string> args = {LOCKVANE_CLI_PATH, "cipher", "-c", c.cipher, "-k", ToHex(key),
                                                 "--iv", ToHex(iv), "-m", m.name};
                if (decrypt)
                    args.push_back("-d");
                args.push_back(dir.File("in"));
                // Into a named file (written at offsets by the cores that decrypted each piece)...
                std::vector<std::string> toFile = args;
                toFile.push_back(dir.File("out"));
                toFile.push_back("-f");
                const ProcessResult r = RunProcess(toFile);
                ASSERT_EQ(r.status, 0) << r.err;
                EXPECT_TRUE(ReadFile(dir.File("out")) == want) << "file output differs";
                // ... and into a pipe, written in order.
                const ProcessResult p = RunProcess(args);
                ASSERT_EQ(p.status, 0) << p.err;
                EXPECT_TRUE(std::vector<uint8_t>(p.out.begin(), p.out.end()) == want) << "pipe output differs";
            }
        }
    }
}

}  // namespace
