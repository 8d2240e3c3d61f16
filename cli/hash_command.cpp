// SPDX-License-Identifier: GPL-3.0-or-later
// hash: the digest of each file (or standard input) under one hash component.
#include <unistd.h>
#include <cstdio>
#include <memory>
#include <vector>

#include "cli/algorithms.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "platform/Hex.h"
#include "platform/Streams.h"

const std::vector<OptionRule>& HashRules() {
    static const std::vector<OptionRule> rules = {{"-H", "--hash", true}, {"-h", "--help", false}};
    return rules;
}

int CmdHash(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, HashRules());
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
    std::vector<uint8_t> digest(static_cast<size_t>(hashClass.GetHashSize() / 8));
    int status = 0;
    for (const std::string& file : files) {
        try {
            std::unique_ptr<TFileStream> in = file == "-"
                                                  ? std::make_unique<TFileStream>(::dup(STDIN_FILENO), "standard input")
                                                  : std::make_unique<TFileStream>(file, fmOpenRead);
            hash->Init();
            std::vector<uint8_t> buf(1 << 16);
            for (;;) {
                uint32_t n = in->Read(buf.data(), static_cast<uint32_t>(buf.size()));
                if (n == 0)
                    break;
                hash->Update(buf.data(), n);
            }
            hash->Final(digest.data());
            std::printf("%s  %s\n", HexText(digest.data(), digest.size()).c_str(), file.c_str());
        } catch (const std::exception& e) {
            hash->Burn();
            std::fprintf(stderr, "lockvane-cli: %s\n", e.what());
            status = 1;
        }
    }
    return status;
}
