// SPDX-License-Identifier: GPL-3.0-or-later
// How a file job fails: one exception carrying the cause, with a message that names the file and
// the operating system's reason, ready to be shown as it stands.
#pragma once

#include <string>
#include <utility>

#include "platform/Exception.h"
#include "platform/Paths.h"

enum class TJobFailure {
    InputUnreadable,    // missing, no permission, read error
    InputNotSupported,  // a folder, pipe or device where a regular file is needed
    InputChanged,       // the input ended before its size was read, or grew while it was read
    InputTooShort,      // an encrypted file shorter than its header
    OutputUnwritable,   // cannot create, write, flush or rename
    OutputExists,       // an existing output without permission to replace it
    SameFile,           // the output is the input under another name
    Passphrase,         // empty, or not valid text
    CodePage,           // unknown code page
    WrongPassphrase,    // an authenticated file's key check failed
    Damaged,            // an authenticated file that is damaged or cut short
    Unsupported,        // an authenticated file this version cannot open
    LooksLikeNoise,     // a decryption whose first bytes look random (wrong passphrase, cipher or hash)
    Other
};

class EFileJob : public Exception {
public:
    EFileJob(TJobFailure Cause, std::string Message) : Exception(std::move(Message)), fCause(Cause) {}
    TJobFailure Cause() const { return fCause; }

private:
    TJobFailure fCause;
};

