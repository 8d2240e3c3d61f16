// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/OutputName.h"

#include "platform/Paths.h"

std::string SuffixedOutputName(const std::string& FileName, const std::string& Suffix) {
    const size_t nameStart = ExtractFilePath(FileName).size();
    const size_t firstNonDot = FileName.find_first_not_of('.', nameStart);
    size_t dot = FileName.rfind('.');
    if (dot == std::string::npos || dot < nameStart || firstNonDot == std::string::npos || dot < firstNonDot)
        dot = FileName.size();
    std::string extension = FileName.substr(dot);
    // ASCII only: the name's other bytes are kept as they are, whatever their encoding.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return FileName.substr(0, dot) + Suffix + extension;
}

std::string DefaultOutputName(const std::string& Input, bool ModeEncrypt) {
    return SuffixedOutputName(Input, ModeEncrypt ? "_Encrypted" : "_Decrypted");
}
