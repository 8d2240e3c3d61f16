// SPDX-License-Identifier: GPL-3.0-or-later
// Which cipher and hash pair does an encrypted file decrypt with? The file format carries no
// check value, so the only way to tell is to decrypt the first bytes after the header in memory,
// with the key the job would derive, and ask the plausibility verdict whether they look like
// real data. Nothing is written anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/registry.h"
#include "verdict/Verdict.h"

// The first bytes of an encrypted file: the longest header any cipher uses (8 salt bytes and a
// 128-bit IV) plus kVerdictHeadBytes, or the whole file when it is shorter.
std::vector<uint8_t> ReadEncryptedHead(const std::string& FileName);

// Decrypts the head of an encrypted file (File: its first Size bytes, as ReadEncryptedHead gives
// them) with one cipher and hash pair, deriving the key exactly as the job does, and judges the
// result. A file too short for the cipher's header gives an Unknown verdict with no bytes. The
// cipher and hash are burned and every copy of the key, the passphrase bytes and the decrypted
// bytes is wiped before it returns. Raises EFileJob for an empty passphrase or an unknown code
// page (empty CodePage: the system's).
TVerdict JudgeEncryptedHead(const void* File, size_t Size, TDCP_cipher& Cipher, TDCP_hash& Hash,
                            std::u16string_view Passphrase, const std::string& CodePage, bool Describe = true);

struct TIdentifiedPair {
    const TDCP_cipherclass* Cipher = nullptr;
    const TDCP_hashclass* Hash = nullptr;
    TVerdict Verdict;
};

// Tries every registered cipher with every registered hash on the head of an encrypted file and
// returns the pairs whose decryption is plausible, best first (highest Score; ties keep the
// registry's order). Each hash's digest is computed once and reused for every cipher. Only the
// plausible pairs are described (libmagic is not asked about the others).
std::vector<TIdentifiedPair> IdentifyPairs(const void* File, size_t Size, std::u16string_view Passphrase,
                                           const std::string& CodePage);

// True when even the shortest header (RC4's 8 salt bytes) leaves fewer than kVerdictMinBytes to
// decrypt: then no pair can be called noise, and only a few bytes of text could look real.
bool TooShortToJudge(size_t Size);

// An authenticated file records its cipher and hash, so there is nothing to guess. For a file
// that starts with that format's magic: what it records, "authenticated file: cipher Serpent,
// hash SHA512", with its cipher and hash components when the header is one the reader accepts
// (null otherwise, and Text then says why it is refused). Nullopt for any other file, and for
// one that cannot be read. Needs no passphrase.
struct TAuthenticatedInput {
    const TDCP_cipherclass* Cipher = nullptr;
    const TDCP_hashclass* Hash = nullptr;
    uint64_t MemoryNeededKiB = 0;
    std::string Text;
};
std::optional<TAuthenticatedInput> RecordedChoices(const std::string& FileName);
// The same for the first bytes of a file (at least the 8 of the magic) and its whole size.
std::optional<TAuthenticatedInput> RecordedChoices(const void* Head, size_t Size, int64_t FileSize);

// What an encrypted file's head (as ReadEncryptedHead gives it) shows when its body was zeroed or
// filled with one byte value, which no passphrase, cipher or hash decrypts to real data: "all zero
// bytes", "the byte 0x41 repeated"; empty for a file that is not damaged this way.
std::string DamagedBodyDescription(const std::vector<uint8_t>& Head);
