// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DecryptionCheck.h"

#include <cctype>
#include <vector>

#include "job/Identify.h"
#include "job/JobError.h"

const char* const kNoPairQuestion =
    "The decrypted data looks like random bytes: the passphrase, cipher or hash may be wrong.\n"
    "Decrypt anyway?";

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

// The kind with the article English puts before it: none for what is counted in amounts ("UTF-8
// text", "gzip compressed data", "WAV audio"), "an" before a vowel sound ("an ELF executable",
// "an SQLite 3 database", "an HEIF image"), "a" otherwise.
std::string WithArticle(const std::string& kind) {
    if (kind.empty() || EndsWith(kind, "text") || EndsWith(kind, "data") || EndsWith(kind, "audio"))
        return kind;
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])));
    // Initialisms read letter by letter whose first letter's name starts with a vowel sound.
    const bool vowelSound = std::string("AEIOU").find(first) != std::string::npos || StartsWith(kind, "SQL") ||
                            StartsWith(kind, "HEIF") || StartsWith(kind, "MS-") || StartsWith(kind, "X");
    return (vowelSound ? "an " : "a ") + kind;
}

}  // namespace

std::string OtherPairQuestion(const std::string& CipherName, const std::string& HashName, const std::string& Kind) {
    return "With " + CipherName + " and " + HashName + " this file decrypts to " + WithArticle(Kind) +
           ". Use them?";
}

std::string DamagedFileQuestion(const std::string& Damaged) {
    return "This file looks damaged: its encrypted data is " + Damaged +
           ", which no passphrase, cipher or hash decrypts to real data.\nDecrypt anyway?";
}

std::string NotEncryptedQuestion(const std::string& Kind) {
    return "This file looks like " + WithArticle(Kind) +
           ", not an encrypted file: decrypting it gives random bytes.\nDecrypt anyway?";
}

TDecryptionCheck CheckDecryption(const std::string& InputFile, TDCP_cipher& Cipher, TDCP_hash& Hash,
                                 std::u16string_view Passphrase, const std::string& CodePage,
                                 const std::function<bool(const TDCP_cipherclass&, const TDCP_hashclass&)>& Offered) {
    TDecryptionCheck check;
    try {
        const std::vector<uint8_t> head = ReadEncryptedHead(InputFile);
        // An authenticated file checks the passphrase itself and names its own pair: no guessing.
        if (RecordedChoices(InputFile))
            return check;
        if (TooShortToJudge(head.size()))
            return check;
        // A zeroed or constant body: no pair can do better.
        check.Damaged = DamagedBodyDescription(head);
        if (!check.Damaged.empty()) {
            check.Outcome = TDecryptionCheck::NoPair;
            return check;
        }
        // An encrypted file is noise through and through; one that reads as real data was never
        // encrypted (or is already decrypted).
        if (const TVerdict raw = JudgeDecryption(head.data(), head.size(), false); raw.Plausible) {
            check.Outcome = TDecryptionCheck::NotEncrypted;
            check.Kind = raw.TypeName;
            return check;
        }
        if (JudgeEncryptedHead(head.data(), head.size(), Cipher, Hash, Passphrase, CodePage, false).Kind !=
            TVerdictKind::Noise)
            return check;
        check.Outcome = TDecryptionCheck::NoPair;
        for (TIdentifiedPair& pair : IdentifyPairs(head.data(), head.size(), Passphrase, CodePage)) {
            if (!Offered(*pair.Cipher, *pair.Hash))
                continue;
            check.Outcome = TDecryptionCheck::OtherPair;
            check.Cipher = pair.Cipher;
            check.Hash = pair.Hash;
            check.Kind = pair.Verdict.TypeName;
            break;
        }
    } catch (const EFileJob&) {
        // An unreadable file, an empty passphrase or an unknown code page: the job says which.
        return TDecryptionCheck{};
    }
    return check;
}
