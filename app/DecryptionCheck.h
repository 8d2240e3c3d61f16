// SPDX-License-Identifier: GPL-3.0-or-later
// Before the window decrypts a file: does the chosen cipher and hash pair decrypt it to what looks
// like real data? The file format carries no check value, so a wrong passphrase, cipher or hash
// would otherwise end in "File Decrypted" and a file of noise. The head of the file is decrypted
// in memory only; nothing is written.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "crypto/registry.h"

struct TDecryptionCheck {
    enum TOutcome {
        GoOn,       // the pair looks right, or there is no telling (a short or unreadable file)
        OtherPair,  // the pair gives noise and Cipher / Hash give real data of the kind Kind
        NoPair,     // the pair gives noise and no pair does better
        NotEncrypted,  // the file itself looks like real data of the kind Kind: decrypting it gives noise
    };
    TOutcome Outcome = GoOn;
    const TDCP_cipherclass* Cipher = nullptr;
    const TDCP_hashclass* Hash = nullptr;
    std::string Kind;  // what the other pair decrypts to, or the file is: "PDF document", "UTF-8 text"
    // For NoPair: what shows that the file is damaged ("all zero bytes"), or empty.
    std::string Damaged;
};

// Judges the head of InputFile as it stands (an encrypted file looks like noise; one that looks
// like real data gives NotEncrypted), then decrypted with Cipher and Hash (which are left burned) and, when
// it looks like noise, looks through every pair for the best one that looks real and that
// Offered accepts (the window offers only pairs its lists hold). A file that cannot be read or
// is too short to judge gives GoOn: the job itself reports what is wrong with it. So does an
// authenticated file, which records its pair and checks the passphrase itself.
TDecryptionCheck CheckDecryption(const std::string& InputFile, TDCP_cipher& Cipher, TDCP_hash& Hash,
                                 std::u16string_view Passphrase, const std::string& CodePage,
                                 const std::function<bool(const TDCP_cipherclass&, const TDCP_hashclass&)>& Offered);

// The question that offers the other pair: "With Twofish and SHA256 this file decrypts to a PDF
// document. Use them?"
std::string OtherPairQuestion(const std::string& CipherName, const std::string& HashName, const std::string& Kind);

// The question when no pair decrypts the file to real data.
extern const char* const kNoPairQuestion;

// The question when the file is damaged (its encrypted data is Damaged: "all zero bytes").
std::string DamagedFileQuestion(const std::string& Damaged);

// The question when the file itself looks like real data of the kind Kind.
std::string NotEncryptedQuestion(const std::string& Kind);
