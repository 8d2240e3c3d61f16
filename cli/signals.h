// Stopping a running job from the terminal: while a TStopOnSignals lives, SIGINT (Ctrl-C),
// SIGTERM and SIGHUP (the terminal closed) ask the job's cipher to stop after the chunk in
// progress; the job then removes its temporary and the program exits with 128 + the signal.
#pragma once

#include <csignal>

#include "crypto/cipher/cipher.h"

class TStopOnSignals {
public:
    explicit TStopOnSignals(TDCP_cipher& Cipher);
    // Puts the previous dispositions back.
    ~TStopOnSignals();
    TStopOnSignals(const TStopOnSignals&) = delete;
    TStopOnSignals& operator=(const TStopOnSignals&) = delete;

    // The signal that arrived, or 0.
    static int Received();

private:
    static constexpr int kCount = 3;
    struct sigaction fOld[kCount]{};
};
