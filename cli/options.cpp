// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/options.h"

// An absent option gives nullopt, while "--codepage=" gives a present but empty string.
std::optional<std::string> ParsedArgs::Value(const std::string& longName) const {
    auto it = fValues.find(longName);
    if (it == fValues.end())
        return std::nullopt;
    return it->second;
}

ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<OptionRule>& rules) {
    ParsedArgs out;
    bool optionsDone = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsDone || a == "-" || a.empty() || a[0] != '-') {
            out.fPositionals.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsDone = true;
            continue;
        }
        std::string name = a, inlineValue;
        bool hasInline = false;
        if (a.rfind("--", 0) == 0) {
            // Only long options can carry an inline value, split at the first '=': "--cipher=a=b"
            // gives the value "a=b".
            size_t eq = a.find('=');
            if (eq != std::string::npos) {
                name = a.substr(0, eq);
                inlineValue = a.substr(eq + 1);
                hasInline = true;
            }
        }
        const OptionRule* rule = nullptr;
        for (const auto& s : rules)
            if (name == s.shortName || name == s.longName)
                rule = &s;
        if (!rule)
            throw UsageError("unknown option '" + a + "'");
        if (!rule->takesValue) {
            if (hasInline)
                throw UsageError("option '" + name + "' takes no value");
            out.fFlags.insert(rule->longName);
            continue;
        }
        std::string value;
        if (hasInline) {
            value = inlineValue;
        } else {
            if (i + 1 >= args.size())
                throw UsageError("option '" + name + "' needs a value");
            // The next word is taken whatever it looks like, so "-p -f" reads "-f" as the file
            // name.
            value = args[++i];
        }
        if (out.fValues.count(rule->longName))
            throw UsageError("option '" + name + "' given twice");
        out.fValues[rule->longName] = value;
    }
    return out;
}
