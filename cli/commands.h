// The commands of lockvane-cli. Each returns the exit status: 0 success, 1 failure, 2 usage.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"

int CmdEncryptDecrypt(bool encrypt, const std::vector<std::string>& args);
int CmdHash(const std::vector<std::string>& args);
int CmdCipher(const std::vector<std::string>& args);
int CmdList(const std::vector<std::string>& args);
int CmdSelftest(const std::vector<std::string>& args);

void PrintUsage(bool toStderr);

// The options of encrypt/decrypt and of cipher.
const std::vector<OptionRule>& EncryptDecryptRules();
const std::vector<OptionRule>& CipherRules();
