// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of lockvane-cli and the options each accepts, in one table.
#include "cli/commands.h"
#include "cli/file_jobs.h"

namespace {

int Encrypt(const std::vector<std::string>& args) { return CmdEncryptDecrypt(true, args); }
int Decrypt(const std::vector<std::string>& args) { return CmdEncryptDecrypt(false, args); }

}  // namespace

const std::vector<OptionRule>& NoRules() {
    static const std::vector<OptionRule> none;
    return none;
}

const std::vector<CommandEntry>& CommandTable() {
    static const std::vector<CommandEntry> table = {
        {"encrypt", Encrypt, EncryptRules},   {"decrypt", Decrypt, DecryptRules},
        {"hash", CmdHash, HashRules},         {"cipher", CmdCipher, CipherRules},
        {"identify", CmdIdentify, IdentifyRules}, {"info", CmdInfo, InfoRules},
        {"verify", CmdVerify, VerifyRules},       {"list", CmdList, NoRules},
        {"selftest", CmdSelftest, NoRules},
    };
    return table;
}
