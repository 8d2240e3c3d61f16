// Which cipher and hash pair does an encrypted file decrypt with? The file format carries no
// check value, so the only way to tell is to decrypt the first bytes after the header in memory,
// with the key the job would derive, and ask the plausibility verdict whether they look like
// real data. Nothing is written anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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
                            const std::u16string& Passphrase, const std::string& CodePage, bool Describe = true);

struct TIdentifiedPair {
    const TDCP_cipherclass* Cipher = nullptr;
    const TDCP_hashclass* Hash = nullptr;
    TVerdict Verdict;
};

// Tries every registered cipher with every registered hash on the head of an encrypted file and
// returns the pairs whose decryption is plausible, best first (highest Score; ties keep the
// registry's order). Each hash's digest is computed once and reused for every cipher. Only the
// plausible pairs are described (libmagic is not asked about the others).
std::vector<TIdentifiedPair> IdentifyPairs(const void* File, size_t Size, const std::u16string& Passphrase,
                                           const std::string& CodePage);

// True when even the shortest header (RC4's 8 salt bytes) leaves fewer than kVerdictMinBytes to
// decrypt: then no pair can be called noise, and only a few bytes of text could look real.
bool TooShortToJudge(size_t Size);

// What an encrypted file's head (as ReadEncryptedHead gives it) shows when its body was zeroed or
// filled with one byte value, which no passphrase, cipher or hash decrypts to real data: "all zero
// bytes", "the byte 0x41 repeated"; empty for a file that is not damaged this way.
std::string DamagedBodyDescription(const std::vector<uint8_t>& Head);
