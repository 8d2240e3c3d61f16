// SPDX-License-Identifier: GPL-3.0-or-later
// Stopping running jobs from the terminal: while a TStopOnSignals lives, SIGINT (Ctrl-C), SIGTERM
// and SIGHUP (the terminal closed) ask every watched job's cipher to stop; the chunk engine looks
// at the request after every unit of work and while it waits for data, the jobs then remove their
// temporaries and the program exits with 128 + the signal. The handlers are installed without
// SA_RESTART, so a blocking open of a named pipe returns at once to look at the request too.
#pragma once

#include <csignal>

#include "crypto/cipher/cipher.h"

class TStopOnSignals {
public:
    // Installs the handlers; jobs are added with Watch.
    TStopOnSignals();
    // Installs the handlers and watches one job's cipher for as long as this object lives.
    explicit TStopOnSignals(TDCP_cipher& Cipher);
    // Puts the previous dispositions back.
    ~TStopOnSignals();
    TStopOnSignals(const TStopOnSignals&) = delete;
    TStopOnSignals& operator=(const TStopOnSignals&) = delete;

    // Adds a cipher about to run a job; if a signal has already arrived it is told to stop at
    // once. At most kMaxWatched ciphers are watched together.
    static void Watch(TDCP_cipher& Cipher);
    static void Unwatch(TDCP_cipher& Cipher);

    // The signal that arrived, or 0.
    static int Received();

    static constexpr int kMaxWatched = 256;

private:
    static constexpr int kCount = 3;
    struct sigaction fOld[kCount] {};
    TDCP_cipher* fOwn = nullptr;
};
