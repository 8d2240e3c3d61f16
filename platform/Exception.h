// SPDX-License-Identifier: GPL-3.0-or-later
// Base exception of the runtime layer and the stream errors it raises.
#pragma once

#include <exception>
#include <string>
#include <utility>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : fMessage(std::move(message)) {}
    const char* what() const noexcept override { return fMessage.c_str(); }
    const std::string& Message() const noexcept { return fMessage; }

private:
    std::string fMessage;
};

// Raised by streams. The message names the operation, the file (when there is one) and the
// operating system's reason, so a command-line front end can print it as it stands.
class EStreamError : public Exception {
public:
    explicit EStreamError(std::string message, int errnum = 0)
        : Exception(std::move(message)), fErrno(errnum) {}
    int ErrorCode() const noexcept { return fErrno; }

private:
    int fErrno;
};

class EFOpenError : public EStreamError {
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
    using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
    using EStreamError::EStreamError;
};
