// SPDX-License-Identifier: GPL-3.0-or-later
// The plausibility verdict: do the first bytes of a decryption look like real data, or like the
// noise a wrong passphrase, cipher or hash produces? The file format carries no check, so this
// is the only way to tell; `decrypt` can warn with it, `identify` rank cipher and hash pairs by it
// and the window ask the user with it.
//
// How it decides. A wrong decryption is indistinguishable from uniform random bytes. Every test
// reports bits of evidence b, built so that random bytes reach b bits with probability at most
// 2^-b, whatever their length:
//  - signatures of common formats count only the bytes and fields they verified (a fixed byte
//    is 8 bits, a field holding one of k allowed values of 256 is log2(256/k), a CRC-32 32
//    bits, a deflate stream that decodes a calibrated amount); a short magic alone is never
//    enough;
//  - text models (8-bit code pages, UTF-8, UTF-16 LE and BE) and structured-binary models
//    compare an adaptive probability model of the bytes with uniform bytes: by Markov's
//    inequality noise reaches a likelihood ratio of 2^b with probability at most 2^-b;
//  - Pearson's chi-square on the byte histogram, from 2 KiB on (8 bytes per cell or more, where
//    the chi-square tail fits to within a few per cent; 6 bits are taken off for safety).
// The statistical tests also run on the first 512 and 4096 bytes when the whole head is not
// plausible, so that real data followed by random-looking data (a text header before compressed
// or encrypted parts) is not diluted. The bytes look real (Plausible) when some test reaches
// kPlausibleBits = 36. There are fewer than 100 such tests (about 70 signature variants, 6
// statistical families on up to 3 lengths), so noise looks real with probability at most
// 100 * 2^-36 < 1.5 * 10^-9 at any length. libmagic only supplies the description the
// user reads: it names some type for about 6 % of random 4 KiB blocks, so it decides nothing.
//
// Noise and Unknown. From kVerdictMinBytes (16) bytes on, bytes whose best test stays below
// kNoiseBits = 20 are Noise; between 20 and 36 bits the verdict is Unknown: some evidence of
// real data, not enough to say so (short text and binary records land here; noise does with
// probability at most 100 * 2^-20 < 10^-4). Under 16 bytes there is rarely enough evidence
// either way, so whatever does not reach 36 bits is Unknown, never Noise: about 10 characters of
// plain text, or a long signature such as PNG's 8 bytes, are still enough to be Plausible.
//
// Real data that is itself random (encrypted, or compressed in a format without a recognised
// header) is called Noise too.
#pragma once

#include <cstddef>
#include <string>

enum class TVerdictKind {
    Unknown,   // not enough evidence either way (or no bytes)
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
