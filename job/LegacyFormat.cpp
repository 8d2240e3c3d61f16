// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/LegacyFormat.h"

#include <algorithm>

#include "crypto/cipher/blockcipher.h"
#include "job/JobError.h"
#include "platform/CodePage.h"

uint32_t HeaderSize(const TDCP_cipher& Cipher) {
    return kLegacySaltSize + static_cast<uint32_t>(Cipher.ClassType().GetBlockSize() / 8);
}

uint32_t JobKeyBits(const TDCP_cipher& Cipher, const TDCP_hash& Hash) {
    return static_cast<uint32_t>(std::min(Cipher.MaxKeySize(), Hash.HashSize()));
}

TSecretBytes JobPassphraseBytes(std::u16string_view Passphrase, const std::string& CodePage) {
    if (Passphrase.empty())
        throw EFileJob(TJobFailure::Passphrase, "the passphrase is empty");
    try {
        return WideToAnsiSecret(Passphrase, CodePage);
    } catch (const Exception&) {
        throw EFileJob(TJobFailure::CodePage,
                       "unknown code page " + Quoted(CodePage.empty() ? SystemCodePage() : CodePage));
    }
}

void LegacyDigest(TDCP_hash& Hash, const uint8_t* Salt, const TSecretBytes& PassBytes, uint8_t* Digest) {
    Hash.Init();
    Hash.Update(Salt, kLegacySaltSize);
    Hash.Update(PassBytes.data(), static_cast<uint32_t>(PassBytes.size()));
    Hash.Final(Digest);
    Hash.Burn();
}
