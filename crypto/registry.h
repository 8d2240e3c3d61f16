// SPDX-License-Identifier: GPL-3.0-or-later
// The one list of algorithms: every cipher and hash class, in the order the window's sorted
// lists show them. The window, lockvane-cli, the contract tests and the benchmarks read it.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "crypto/cipher/blockcipher.h"
#include "crypto/cipher/cipher.h"
#include "crypto/hashes/hash.h"

const std::vector<TDCP_cipherclass>& CipherClasses();
// The block ciphers of CipherClasses, in the same order.
const std::vector<TDCP_cipherclass>& BlockCipherClasses();
const std::vector<TDCP_hashclass>& HashClasses();

// Looks a name up as the command line does: ignoring case, blanks and hyphens ("thinice",
// "Thin Ice", "ripemd160"); "haval" also names the HAVAL class. Null when nothing matches.
const TDCP_cipherclass* FindCipherClass(const std::string& Name);
const TDCP_hashclass* FindHashClass(const std::string& Name);
