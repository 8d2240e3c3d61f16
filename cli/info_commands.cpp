// SPDX-License-Identifier: GPL-3.0-or-later
// list and selftest: what the registry holds, and whether each component passes its own test.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/options.h"
#include "crypto/registry.h"

// Takes no options either, so even "list --help" is a usage error.
int CmdList(const std::vector<std::string>& args) {
    if (!args.empty())
        throw UsageError("list takes no arguments");
    std::printf("Ciphers:\n");
    for (const auto& c : CipherClasses()) {
        // The block size is printed as the class gives it, in bits; stream ciphers get a fixed
        // label instead.
        std::string block = c.IsBlockCipher() ? std::to_string(c.GetBlockSize()) + "-bit blocks" : "stream cipher";
        std::printf("  %-26s id %-3d  key up to %4d bits  %s\n", c.GetAlgorithm().c_str(), c.GetId(), c.GetMaxKeySize(),
                    block.c_str());
    }
    std::printf("Hashes:\n");
    for (const auto& h : HashClasses())
        std::printf("  %-26s id %-3d  digest %d bits\n", h.GetAlgorithm().c_str(), h.GetId(), h.GetHashSize());
    return 0;
}

// Runs every test even after a failure, so one run shows all the components that fail; a single
// failure is enough for exit status 1.
int CmdSelftest(const std::vector<std::string>& args) {
    if (!args.empty())
        throw UsageError("selftest takes no arguments");
    int failures = 0;
    // Captures failures by reference, so both loops below add to the same count.
    auto report = [&](const std::string& name, bool ok) {
        std::printf("%-26s %s\n", name.c_str(), ok ? "ok" : "FAILED");
        if (!ok)
            ++failures;
    };
    for (const auto& c : CipherClasses())
        report(c.GetAlgorithm(), c.SelfTest());
    for (const auto& h : HashClasses())
        report(h.GetAlgorithm(), h.SelfTest());
    return failures == 0 ? 0 : 1;
}
