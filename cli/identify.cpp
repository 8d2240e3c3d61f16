// SPDX-License-Identifier: GPL-3.0-or-later
// identify: which cipher and hash pair does an encrypted file decrypt with, under a passphrase?
// Prints "CIPHER<TAB>HASH<TAB>DESCRIPTION" per pair whose decryption looks like real data, best
// first; exit 1 when there is none. An authenticated file records its pair: that one line is
// printed without a passphrase.
#include <cstdio>

#include "cli/commands.h"
#include "cli/file_jobs.h"
#include "job/Identify.h"

const std::vector<OptionRule>& IdentifyRules() {
    static const std::vector<OptionRule> rules = {{"-p", "--passphrase-file", true},
                                                  {"", "--passphrase-fd", true},
                                                  {"", "--codepage", true},
                                                  {"-h", "--help", false}};
    return rules;
}

namespace {

// A description on one line without tabs, so that each pair stays one line of three fields.
std::string OneField(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

}  // namespace

int CmdIdentify(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, IdentifyRules());
    if (a.Flag("--help")) {
        PrintUsage(false);
        return 0;
    }
    if (a.Positionals().size() != 1)
        throw UsageError("identify needs one ENCRYPTED file");
    const std::string input = a.Positionals()[0];
    if (input == "-")
        throw UsageError("identify reads a named file, not standard input");
    const TFileJobSettings settings = ReadFileJobSettings(a, false);
    // Read before the passphrase is asked for, so that a missing file is reported at once.
    const std::vector<uint8_t> head = ReadEncryptedHead(input);
    if (const std::optional<TAuthenticatedInput> recorded = RecordedChoices(input)) {
        if (!recorded->Cipher || !recorded->Hash) {
            std::fprintf(stderr, "lockvane-cli: '%s': %s\n", input.c_str(), recorded->Text.c_str());
            return 1;
        }
        std::printf("%s\t%s\t%s\n", recorded->Cipher->GetAlgorithm().c_str(), recorded->Hash->GetAlgorithm().c_str(),
                    recorded->Text.c_str());
        return 0;
    }
    const TSecretText passphrase = ObtainPassphrase(a, false, false);

    const std::vector<TIdentifiedPair> found = IdentifyPairs(head.data(), head.size(), passphrase.view(), settings.codepage);
    if (found.empty()) {
        const std::string damaged = DamagedBodyDescription(head);
        if (!damaged.empty()) {
            std::fprintf(stderr, "lockvane-cli: '%s' looks damaged: its encrypted data is %s, which no passphrase, "
                                 "cipher or hash decrypts to real data\n",
                         input.c_str(), damaged.c_str());
            return 1;
        }
        std::fprintf(stderr, "lockvane-cli: no cipher and hash pair decrypts '%s' to recognisable data with this "
                             "passphrase%s\n",
                     input.c_str(),
                     TooShortToJudge(head.size()) ? " (the file is too short to tell)" : "");
        return 1;
    }
    for (const TIdentifiedPair& p : found)
        std::printf("%s\t%s\t%s\n", p.Cipher->GetAlgorithm().c_str(), p.Hash->GetAlgorithm().c_str(),
                    OneField(p.Verdict.Description).c_str());
    return 0;
}
