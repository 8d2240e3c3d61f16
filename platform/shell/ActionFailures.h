// SPDX-License-Identifier: GPL-3.0-or-later
// Failures of the file-manager actions, and their collection: every step is tried even when an
// earlier one failed (one file manager's trouble must not keep the others from their actions),
// and the failures are raised together at the end.
#pragma once

#include <exception>
#include <string>

#include "platform/Exception.h"

// Raised when the action of at least one file manager could not be written or removed. The
// other file managers were still handled; the message names each failure.
class EShellActionError : public Exception {
    using Exception::Exception;
};

// The failures of a run of steps, joined by "; " in the order they happened.
class TFailures {
public:
    // Runs Step and keeps what it raises. A step that fails for a reason already kept (the same
    // file manager refusing a second key of one verb) adds nothing.
    template <typename F>
    void Try(F&& Step) {
        try {
            Step();
        } catch (const std::exception& e) {
            if (fMessage.find(e.what()) == std::string::npos)
                Add(e.what());
        }
    }
    // Keeps a failure as it is, even if the same text is kept already: the caller knows it to be
    // a failure of its own (one file manager's, say).
    void Add(const std::string& Message) { fMessage += (fMessage.empty() ? "" : "; ") + Message; }
    // Raises EShellActionError with every failure kept, if there is any.
    void ThrowIfAny() const {
        if (!fMessage.empty())
            throw EShellActionError(fMessage);
    }

private:
    std::string fMessage;
};
