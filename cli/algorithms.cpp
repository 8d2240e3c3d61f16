// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/algorithms.h"

#include "cli/options.h"

const TDCP_cipherclass& CipherByName(const std::string& name) {
    if (const TDCP_cipherclass* c = FindCipherClass(name))
        return *c;
    throw UsageError("unknown cipher '" + name + "' (see 'lockvane-cli list')");
}

const TDCP_hashclass& HashByName(const std::string& name) {
    if (const TDCP_hashclass* h = FindHashClass(name))
        return *h;
    throw UsageError("unknown hash '" + name + "' (see 'lockvane-cli list')");
}
