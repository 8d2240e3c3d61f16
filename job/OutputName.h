// SPDX-License-Identifier: GPL-3.0-or-later
// The name a job's output gets when the user names only the input: the window's command-line
// preselection and lockvane-cli's many-file form share this rule.
#pragma once

#include <string>

// FileName without its extension, then Suffix, then the extension in lower case. The extension
// is the last dot and what follows it in the last path component, unless the dot is one of the
// leading dots of a hidden name (".bashrc" has none).
std::string SuffixedOutputName(const std::string& FileName, const std::string& Suffix);

// The output beside Input: "_Encrypted" when encrypting, "_Decrypted" when decrypting.
std::string DefaultOutputName(const std::string& Input, bool ModeEncrypt);
