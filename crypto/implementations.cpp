// SPDX-License-Identifier: GPL-3.0-or-later
// The list of accelerated families. Each family's source describes its own table; this file only
// gathers them, so the path tests and the benchmarks reach every entry of every family.
#include "crypto/blockciphers/blowfish.h"
#include "crypto/blockciphers/cast128.h"
#include "crypto/blockciphers/des.h"
#include "crypto/blockciphers/rc2.h"
#include "crypto/blockciphers/rijndael_code.h"
#include "crypto/blockciphers/serpent_code.h"
#include "crypto/blockciphers/twofish_code.h"
#include "crypto/hashes/sha1.h"
#include "crypto/hashes/sha256.h"
#include "crypto/hashes/sha512.h"
#include "crypto/implementation.h"

std::vector<TImplementationFamily> AllImplementationFamilies() {
    std::vector<TImplementationFamily> all;
    // Block ciphers: one line per family.
    all.push_back(RijndaelImplementations());
    all.push_back(SerpentImplementations());
    all.push_back(TwofishImplementations());
    all.push_back(DesImplementations());
    all.push_back(Rc2Implementations());
    all.push_back(Cast128Implementations());
    all.push_back(BlowfishImplementations());
    // Hashes: one line per family.
    all.push_back(Sha1Implementations());
    all.push_back(Sha256Implementations());
    all.push_back(Sha512Implementations());
    return all;
}
