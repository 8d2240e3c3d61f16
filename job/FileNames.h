// SPDX-License-Identifier: GPL-3.0-or-later
// The names a job proposes for its output when the user names only the input: one rule for the
// window, the file-manager verbs and lockvane-cli's many-file form.
#pragma once

#include <string>

#include "job/FileJob.h"

// The extension of authenticated files.
inline constexpr const char* kAuthenticatedExtension = ".lkv";

// Encrypting: the legacy format gives "report_Encrypted.pdf" (job/OutputName.h), the
// authenticated one "report.pdf.lkv". Decrypting: "X.lkv" gives "X" (the extension matched
// ignoring case), any other name "report_Decrypted.pdf".
std::string ProposedOutputName(const std::string& Input, bool ModeEncrypt, TFileFormat Format);
