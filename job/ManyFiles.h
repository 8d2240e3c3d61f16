// SPDX-License-Identifier: GPL-3.0-or-later
// The files a many-file job runs over: each named file as it stands, and with the recursive
// choice every regular file under a named folder (sorted by name, links and other jobs'
// temporaries left out). Each output is named by the default rule, beside its input or, with a
// target folder, below it with the folder layout kept. lockvane-cli's many-file form and the
// window's list share this rule.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "job/FileJob.h"

struct TManyFileItem {
    std::string Input;
    std::string Output;
};

// Operands in the order given; outputs are named by the rule of Format (job/FileNames.h). An operand that cannot be taken (a folder without Recursive, a
// folder that cannot be read, "-") adds one line to Problems and is skipped. A job's temporary
// found in a folder (NAME.lockvane-partial.XXXXXX, running or left by a crash) is not taken; its
// name goes to Temporaries when given.
std::vector<TManyFileItem> ManyFileItems(const std::vector<std::string>& Operands, bool ModeEncrypt, TFileFormat Format, bool Recursive,
                                         const std::optional<std::string>& TargetFolder,
                                         std::vector<std::string>& Problems,
                                         std::vector<std::string>* Temporaries = nullptr);

// Whether a file name (without folder) is one of our temporaries: NAME.lockvane-partial. followed
// by exactly six letters or digits. Any other name with the marker in it is a file like any other.
bool IsOurTemporary(const std::string& Name);
