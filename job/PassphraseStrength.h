// SPDX-License-Identifier: GPL-3.0-or-later
// How hard a passphrase would be to guess, as the window shows it under the passphrase boxes and
// lockvane-cli warns about it: the estimate of the zxcvbn library (dictionary words, keyboard
// patterns, sequences, dates, repeats), in four steps. Only the empty passphrase is refused
// anywhere; a weak one is only warned about.
#pragma once

#include <string>

enum class TStrength {
    Empty,     // nothing typed
    Unknown,   // text the estimator cannot judge (letters outside ASCII)
    Weak,      // under 40 bits
    Fair,      // 40 to 64 bits
    Good,      // 65 to 99 bits
    Strong,    // 100 bits and more
};

struct TStrengthEstimate {
    TStrength Level = TStrength::Empty;
    double Bits = 0;  // the estimator's guess in bits; 0 for Empty and Unknown
};

// Passphrase as UTF-8.
TStrengthEstimate EstimateStrength(const std::string& Passphrase);

// "weak", "fair", "good", "strong"; "strength not known for this text"; empty for Empty.
std::string StrengthWord(TStrength Level);
// What lockvane-cli prints on the terminal after a weak passphrase; empty when there is nothing
// to say.
std::string StrengthWarning(const TStrengthEstimate& Estimate);
