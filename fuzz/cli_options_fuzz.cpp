// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line parser over random argument lists, with the option rules of a command of the
// command table (the first byte picks which): it either refuses with a usage error or returns a parse that agrees with the
// rules and with the arguments it was given.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"

namespace {

bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    size_t at = 0;
    for (const std::string& s : whole)
        if (at < part.size() && part[at] == s)
            ++at;
    return at == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::vector<CommandEntry>& commands = CommandTable();
    const std::vector<OptionRule>& rules =
        commands[in.ConsumeIntegralInRange<size_t>(0, commands.size() - 1)].rules();
    std::vector<std::string> args;
    while (in.remaining_bytes() > 0 && args.size() < 32)
        args.push_back(in.ConsumeRandomLengthString(48));

    ParsedArgs parsed;
    try {
        parsed = ParseArgs(args, rules);
    } catch (const UsageError&) {
        return 0;
    }
    size_t consumed = parsed.Positionals().size();
    for (const OptionRule& rule : rules) {
        const bool hasValue = parsed.Value(rule.longName).has_value();
        const bool hasFlag = parsed.Flag(rule.longName);
        // A value only for options that take one, a flag only for those that do not.
        if ((hasValue && !rule.takesValue) || (hasFlag && rule.takesValue))
            std::abort();
        consumed += hasValue + hasFlag;
    }
    // Each argument yields at most one positional, flag or value, and positionals keep their order.
    if (consumed > args.size() || !IsSubsequence(parsed.Positionals(), args))
        std::abort();
    // Without anything that looks like an option, every argument is a positional.
    bool anyOption = false;
    for (const std::string& a : args)
        anyOption |= a.size() > 1 && a[0] == '-';
    if (!anyOption && parsed.Positionals() != args)
        std::abort();
    return 0;
}
