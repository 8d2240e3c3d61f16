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

// The options of cipher (those of encrypt/decrypt are FileJobRules in cli/file_jobs.h).
const std::vector<OptionRule>& CipherRules();
