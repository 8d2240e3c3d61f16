// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/registry.h"

#include <cctype>

#include "crypto/blockciphers/blowfish.h"
#include "crypto/blockciphers/cast128.h"
#include "crypto/blockciphers/des.h"
#include "crypto/blockciphers/ice.h"
#include "crypto/blockciphers/rc2.h"
#include "crypto/blockciphers/rijndael.h"
#include "crypto/blockciphers/serpent.h"
#include "crypto/blockciphers/tea.h"
#include "crypto/blockciphers/twofish.h"
#include "crypto/cipher/rc4.h"
#include "crypto/hashes/haval.h"
#include "crypto/hashes/md4.h"
#include "crypto/hashes/md5.h"
#include "crypto/hashes/ripemd.h"
#include "crypto/hashes/sha1.h"
#include "crypto/hashes/sha256.h"
#include "crypto/hashes/sha512.h"
#include "crypto/hashes/tiger.h"

const std::vector<TDCP_cipherclass>& CipherClasses() {
    static const std::vector<TDCP_cipherclass> classes = {
        TDCP_cipherclass::Of<TDCP_3des>(),
        TDCP_cipherclass::Of<TDCP_blowfish>(),
        TDCP_cipherclass::Of<TDCP_cast128>(),
        TDCP_cipherclass::Of<TDCP_des>(),
        TDCP_cipherclass::Of<TDCP_ice>(),
        TDCP_cipherclass::Of<TDCP_ice2>(),
        TDCP_cipherclass::Of<TDCP_rc2>(),
        TDCP_cipherclass::Of<TDCP_rc4>(),
        TDCP_cipherclass::Of<TDCP_rijndael>(),
        TDCP_cipherclass::Of<TDCP_serpent>(),
        TDCP_cipherclass::Of<TDCP_tea>(),
        TDCP_cipherclass::Of<TDCP_thinice>(),
        TDCP_cipherclass::Of<TDCP_twofish>(),
    };
    return classes;
}

const std::vector<TDCP_cipherclass>& BlockCipherClasses() {
    // The lambda runs once, on the first call. It copies entries, so a pointer from
    // FindCipherClass never points into this vector; compare entries by id, not by address.
    static const std::vector<TDCP_cipherclass> classes = [] {
        std::vector<TDCP_cipherclass> blocks;
        for (const TDCP_cipherclass& c : CipherClasses())
            if (c.IsBlockCipher())
                blocks.push_back(c);
        return blocks;
    }();
    return classes;
}

const std::vector<TDCP_hashclass>& HashClasses() {
    // The decryption fuzzer picks entries by index, so inserting or reordering changes which hash
    // a saved input selects.
    static const std::vector<TDCP_hashclass> classes = {
        TDCP_hashclass::Of<TDCP_haval>(),
        TDCP_hashclass::Of<TDCP_md4>(),
        TDCP_hashclass::Of<TDCP_md5>(),
        TDCP_hashclass::Of<TDCP_ripemd128>(),
        TDCP_hashclass::Of<TDCP_ripemd160>(),
        TDCP_hashclass::Of<TDCP_sha1>(),
        TDCP_hashclass::Of<TDCP_sha256>(),
        TDCP_hashclass::Of<TDCP_sha384>(),
        TDCP_hashclass::Of<TDCP_sha512>(),
        TDCP_hashclass::Of<TDCP_tiger>(),
    };
    return classes;
}

namespace {

std::string Fold(const std::string& s) {
    std::string out;
    // Unsigned, because std::tolower is undefined for negative values other than EOF. " SHA-1"
    // folds to "sha1"; an underscore stays.
    for (unsigned char c : s)
        if (c != ' ' && c != '-' && c != '\t')
            out += static_cast<char>(std::tolower(c));
    return out;
}

}  // namespace

const TDCP_cipherclass* FindCipherClass(const std::string& Name) {
    const std::string key = Fold(Name);
    for (const auto& c : CipherClasses())
        if (Fold(c.GetAlgorithm()) == key)
            return &c;
    return nullptr;
}

const TDCP_hashclass* FindHashClass(const std::string& Name) {
    const std::string key = Fold(Name);
    for (const auto& h : HashClasses()) {
        const std::string name = Fold(h.GetAlgorithm());
        // The prefix test applies to the bare key "haval" alone; a longer key such as "haval256"
        // must equal the whole folded name.
        if (name == key || (key == "haval" && name.rfind("haval", 0) == 0))
            return &h;
    }
    return nullptr;
}
