// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing components by the names the user types, and the defaults the window uses.
#pragma once

#include <string>

#include "crypto/registry.h"

inline constexpr const char* kDefaultCipher = "3DES";
inline constexpr const char* kDefaultHash = "Haval (256bit, 5 passes)";

// The class named, or a usage error pointing at 'lockvane-cli list'.
const TDCP_cipherclass& CipherByName(const std::string& name);
const TDCP_hashclass& HashByName(const std::string& name);
