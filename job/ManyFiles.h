// The files a many-file job runs over: each named file as it stands, and with the recursive
// choice every regular file under a named folder (sorted by name, links and other jobs'
// temporaries left out). Each output is named by the default rule, beside its input or, with a
// target folder, below it with the folder layout kept. lockvane-cli's many-file form and the
// window's list share this rule.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TManyFileItem {
    std::string Input;
    std::string Output;
};

// Operands in the order given. An operand that cannot be taken (a folder without Recursive, a
// folder that cannot be read, "-") adds one line to Problems and is skipped.
std::vector<TManyFileItem> ManyFileItems(const std::vector<std::string>& Operands, bool ModeEncrypt, bool Recursive,
                                         const std::optional<std::string>& TargetFolder,
                                         std::vector<std::string>& Problems);
