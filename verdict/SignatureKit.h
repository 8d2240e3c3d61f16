// SPDX-License-Identifier: GPL-3.0-or-later
// What the file-format signature tests share: a bounds-checked view of the head and the
// accounting of evidence. A test counts, in bits, how unlikely it is that uniform random bytes
// pass the checks it made: a fixed byte is 8 bits, a field that may hold k of its 2^m values is
// m - log2(k) bits, a verified CRC-32 is 32 bits. Only what was actually present and checked
// counts, so a head cut short scores less.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/ByteOrder.h"

namespace verdict {

struct TSignatureMatch {
    double Bits = 0;   // 0: no match
    std::string Name;  // the file type for the user, e.g. "PNG image"
};

class THead {
public:
    THead(const uint8_t* Data, size_t Size) : fData(Data), fSize(Size) {}

    size_t Size() const { return fSize; }
    const uint8_t* Data() const { return fData; }
    bool Has(size_t Offset, size_t Length) const { return Offset <= fSize && Length <= fSize - Offset; }
    // Reads; the caller checks Has first.
    uint8_t operator[](size_t i) const { return fData[i]; }
    uint16_t Le16(size_t i) const { return bo::load_le16(fData + i); }
    uint16_t Be16(size_t i) const { return bo::load_be16(fData + i); }
    uint32_t Le32(size_t i) const { return bo::load_le32(fData + i); }
    uint32_t Be32(size_t i) const { return bo::load_be32(fData + i); }
    // True when all of Literal is present at Offset.
    bool Is(size_t Offset, std::string_view Literal) const {
        return Has(Offset, Literal.size()) &&
               std::string_view(reinterpret_cast<const char*>(fData) + Offset, Literal.size()) == Literal;
    }
    std::string_view View(size_t Offset, size_t Length) const {
        return Has(Offset, Length) ? std::string_view(reinterpret_cast<const char*>(fData) + Offset, Length)
                                   : std::string_view();
    }
    // Finds Literal starting in [From, To); npos if absent.
    size_t Find(std::string_view Literal, size_t From, size_t To) const;

private:
    const uint8_t* fData;
    size_t fSize;
};

// Bits of a field of FieldBits bits that passed by holding one of Allowed values.
inline double OneOf(double Allowed, double FieldBits = 8) {
    return FieldBits - std::log2(Allowed);
}

// Bits of a fixed literal.
inline double LiteralBits(std::string_view Literal) {
    return 8.0 * Literal.size();
}

// A four-character code of letters, digits and blanks (63 of 256 values per byte).
bool IsFourCC(const THead& Head, size_t Offset);
double FourCCBits();

// A signature test: the match, Bits 0 if none.
using TSignatureTest = TSignatureMatch (*)(const THead&);

// The tests, by group.
std::span<const TSignatureTest> ArchiveSignatures();
std::span<const TSignatureTest> MediaSignatures();
std::span<const TSignatureTest> DocumentSignatures();
std::span<const TSignatureTest> ProgramSignatures();

// Openings of text formats (XML, HTML, scripts, certificates...): bits of evidence of text.
double TextOpeningBits(const THead& Head);

// All of them: the match with the most bits.
TSignatureMatch MatchSignature(const THead& Head);

}  // namespace verdict
