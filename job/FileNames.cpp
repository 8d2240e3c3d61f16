// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/FileNames.h"

#include <cstring>

#include "job/OutputName.h"

namespace {

bool EndsWithExtension(const std::string& name) {
    const size_t n = std::strlen(kAuthenticatedExtension);
    if (name.size() <= n)
        return false;
    // Something must be left of the last component: "dir/.lkv" is a hidden name, not "dir/".
    if (name[name.size() - n - 1] == '/')
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[name.size() - n + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kAuthenticatedExtension[i])
            return false;
    }
    return true;
}

}  // namespace

std::string ProposedOutputName(const std::string& Input, bool ModeEncrypt, TFileFormat Format) {
    if (ModeEncrypt)
        return Format == TFileFormat::Authenticated ? Input + kAuthenticatedExtension : DefaultOutputName(Input, true);
    if (EndsWithExtension(Input))
        return Input.substr(0, Input.size() - std::strlen(kAuthenticatedExtension));
    return DefaultOutputName(Input, false);
}
