// The plausibility verdict: do the first bytes of a decryption look like real data, or like the
// noise a wrong passphrase, cipher or hash produces? The file format carries no check, so this
// is the only way to tell; `decrypt` warns with it, `identify` ranks cipher and hash pairs by it
// and the window asks the user with it.
//
// How it decides. A wrong decryption is indistinguishable from uniform random bytes. Every test
// below reports bits of evidence b, built so that random bytes reach b bits with probability at
// most 2^-b whatever their length:
//  - signatures of common formats, counting only verified bytes and fields (a fixed byte is 8
//    bits, a CRC-32 32 bits; a 2-byte magic alone is never enough);
//  - text models (8-bit code pages, UTF-8, UTF-16 LE/BE): the log-likelihood ratio of an
//    adaptive text model against uniform bytes, which noise exceeds by b with probability at
//    most 2^-b (Markov's inequality);
//  - structured binary: the same for adaptive byte-frequency models, and Pearson's chi-square on
//    the byte histogram from 2 KiB on (with a 6-bit margin on its tail).
// The bytes look real when some test reaches kPlausibleBits = 36. There are 49 tests (43
// signatures, 6 statistical families), so noise passes with probability at most
// 49 * 2^-36 < 10^-9, at any length. libmagic only supplies the description the user reads:
// it names a type for about 5 % of random blocks, so it never decides.
//
// Short heads: under kVerdictMinBytes (16) bytes there is rarely enough evidence either way.
// Such a head is Plausible only when a test still reaches the threshold (about 10 characters of
// plain text or a long signature such as PNG's 8 bytes); otherwise it is Unknown, never Noise.
// From 16 bytes on, bytes that reach no threshold are Noise. Real data that is itself random
// (encrypted, or compressed in a format without a recognised header) is called Noise too.
#pragma once

#include <cstddef>
#include <string>

enum class TVerdictKind {
    Unknown,   // too few bytes to tell (or none)
    Noise,     // looks like uniform random bytes
    FileType,  // a recognised file format (TypeName names it)
    Text,      // text in the encoding given by Encoding
    Binary,    // structured binary data of no recognised format
};

enum class TTextEncoding { None, Ascii, Utf8, Utf16LE, Utf16BE, Legacy8Bit };

struct TVerdict {
    bool Plausible = false;  // looks like real data: Kind is FileType, Text or Binary
    TVerdictKind Kind = TVerdictKind::Unknown;
    TTextEncoding Encoding = TTextEncoding::None;  // for Text
    bool ByteOrderMark = false;                    // for Text: starts with U+FEFF
    std::string TypeName;     // our short name: "PNG image", "UTF-16LE text", "binary data", "noise"
    std::string Description;  // for the user: libmagic's description when Plausible (else TypeName)
    // Bits of evidence against noise (the best test's); at least kPlausibleBits when Plausible.
    // Higher is more certain: callers rank candidates by it, best first.
    double Score = 0;
};

constexpr size_t kVerdictHeadBytes = 64 * 1024;  // bytes looked at; the rest is ignored
constexpr size_t kVerdictMinBytes = 16;          // below this, no evidence means Unknown
constexpr double kPlausibleBits = 36;
constexpr double kNoiseBits = 20;  // from kVerdictMinBytes on, less than this is Noise

// Judges the first bytes of a decryption. Describe = false skips libmagic (Description is then
// TypeName). Safe to call from several threads at once.
TVerdict JudgeDecryption(const void* Head, size_t Size, bool Describe = true);

// "unknown", "noise", "file type", "text", "binary".
const char* VerdictKindName(TVerdictKind Kind);
