// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/PassphraseStrength.h"

#include <zxcvbn.h>

#include <cmath>

TStrengthEstimate EstimateStrength(const std::string& Passphrase) {
    TStrengthEstimate e;
    if (Passphrase.empty())
        return e;
    // The estimator's dictionaries and keyboard layouts are ASCII; it counts every other byte as
    // a random character, which would call "ÄÖÜäöüßÄÖÜäöüß" strong and a line of Greek words weak
    // or strong by the byte count alone. Such text is said to be beyond it.
    for (const char c : Passphrase) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || u < 0x20 || u == 0x7F) {
            e.Level = TStrength::Unknown;
            return e;
        }
    }
    e.Bits = ZxcvbnMatch(Passphrase.c_str(), nullptr, nullptr);
    if (!std::isfinite(e.Bits) || e.Bits < 0)
        e.Bits = 0;
    e.Level = e.Bits < 40 ? TStrength::Weak : e.Bits < 65 ? TStrength::Fair : e.Bits < 100 ? TStrength::Good
                                                                                            : TStrength::Strong;
    return e;
}

std::string StrengthWord(TStrength Level) {
    switch (Level) {
        case TStrength::Empty:
            return "";
        case TStrength::Unknown:
            return "strength not known for this text";
        case TStrength::Weak:
            return "weak";
        case TStrength::Fair:
            return "fair";
        case TStrength::Good:
            return "good";
        case TStrength::Strong:
            return "strong";
    }
    return "";
}

std::string StrengthWarning(const TStrengthEstimate& Estimate) {
    if (Estimate.Level != TStrength::Weak)
        return "";
    return "warning: this passphrase is weak (about " + std::to_string(static_cast<int>(Estimate.Bits)) +
           " bits); it could be guessed";
}
