// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of lockvane-cli, one source file each. Each returns the exit status: 0 success,
// 1 failure, 2 usage, 128 + N when stopped by signal N.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"

int CmdEncryptDecrypt(bool encrypt, const std::vector<std::string>& args);
int CmdHash(const std::vector<std::string>& args);
int CmdCipher(const std::vector<std::string>& args);
int CmdList(const std::vector<std::string>& args);
int CmdSelftest(const std::vector<std::string>& args);
int CmdIdentify(const std::vector<std::string>& args);
int CmdInfo(const std::vector<std::string>& args);
int CmdVerify(const std::vector<std::string>& args);

void PrintUsage(bool toStderr);

// The options of each command (those of encrypt/decrypt are in cli/file_jobs.h).
const std::vector<OptionRule>& CipherRules();
const std::vector<OptionRule>& HashRules();
const std::vector<OptionRule>& IdentifyRules();
const std::vector<OptionRule>& InfoRules();
const std::vector<OptionRule>& VerifyRules();
const std::vector<OptionRule>& NoRules();

// The commands lockvane-cli knows, with the options each accepts: main dispatches through this
// table, and the shell completions are held to it.
struct CommandEntry {
    std::string name;
    int (*run)(const std::vector<std::string>& args);
    const std::vector<OptionRule>& (*rules)();
};
const std::vector<CommandEntry>& CommandTable();
