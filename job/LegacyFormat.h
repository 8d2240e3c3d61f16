// SPDX-License-Identifier: GPL-3.0-or-later
// The legacy file format: the one place that knows its layout and its key. A file is 8 random
// salt bytes, one random IV block for block ciphers (none for RC4), then the ciphertext, exactly
// as long as the plaintext (CBC with a stream-style tail, 8 MiB chunks). The key is the first
// min(cipher's largest key, digest size) bits of Hash(salt || passphrase bytes), the passphrase
// taken as bytes of a code page. Nothing in the file names the cipher or the hash, and nothing
// checks the passphrase.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Secret.h"
#include "crypto/cipher/cipher.h"
#include "crypto/hashes/hash.h"

inline constexpr uint32_t kLegacySaltSize = 8;

// Header length for a cipher: the salt plus one block for block ciphers.
uint32_t HeaderSize(const TDCP_cipher& Cipher);

// Key size in bits the format derives for a cipher and hash pair.
uint32_t JobKeyBits(const TDCP_cipher& Cipher, const TDCP_hash& Hash);

// The bytes a passphrase is hashed as: its text in CodePage (empty: the system code page).
// Raises EFileJob for an empty passphrase or an unknown code page.
TSecretBytes JobPassphraseBytes(std::u16string_view Passphrase, const std::string& CodePage);

// Hash(salt || passphrase bytes) into Digest, which must hold HashSize / 8 bytes; the hash is
// burned afterwards. The key is the first JobKeyBits of it.
void LegacyDigest(TDCP_hash& Hash, const uint8_t* Salt, const TSecretBytes& PassBytes, uint8_t* Digest);
