// SPDX-License-Identifier: GPL-3.0-or-later
// Command-line parsing for lockvane-cli: short and long options, with or without values.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// A usage error: printed with a hint to --help, exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OptionRule {
    std::string shortName;  // "-c", or empty
    std::string longName;   // "--cipher", or empty
    bool takesValue;
};

class ParsedArgs {
public:
    std::optional<std::string> Value(const std::string& longName) const;
    bool Flag(const std::string& longName) const { return fFlags.count(longName) != 0; }
    const std::vector<std::string>& Positionals() const { return fPositionals; }

private:
    friend ParsedArgs ParseArgs(const std::vector<std::string>&, const std::vector<OptionRule>&);
    std::map<std::string, std::string> fValues;
    std::set<std::string> fFlags;
    std::vector<std::string> fPositionals;
};

// Parses args (after the command word). "--" ends options; "-" alone is a positional.
ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<OptionRule>& rules);
