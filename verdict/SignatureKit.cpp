// SPDX-License-Identifier: GPL-3.0-or-later
#include "verdict/SignatureKit.h"

#include <algorithm>
#include <utility>

namespace verdict {

namespace {

void KeepBest(TSignatureMatch& best, TSignatureMatch candidate) {
    // Strict comparison: on equal bits the earlier test wins, so group and test order break ties.
    if (candidate.Bits > best.Bits)
        best = std::move(candidate);
}

}  // namespace

size_t THead::Find(std::string_view Literal, size_t From, size_t To) const {
    To = std::min(To, fSize);
    if (From >= To)
        return std::string_view::npos;
    // The window runs past To so a match may start at To - 1: for 4, 64 and 11 bytes it covers 4
    // to 73.
    const std::string_view hay(reinterpret_cast<const char*>(fData) + From,
                               std::min(fSize - From, To - From + Literal.size() - 1));
    const size_t at = hay.find(Literal);
    return at == std::string_view::npos ? at : From + at;
}

bool IsFourCC(const THead& Head, size_t Offset) {
    if (!Head.Has(Offset, 4))
        return false;
    for (size_t i = Offset; i < Offset + 4; ++i) {
        const uint8_t c = Head[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' '))
            return false;
    }
    return true;
}

double FourCCBits() {
    // About 8.09 bits, 2.02 per character.
    return 4 * OneOf(63);
}

TSignatureMatch MatchSignature(const THead& Head) {
    TSignatureMatch best;
    for (auto group : {ArchiveSignatures, MediaSignatures, DocumentSignatures, ProgramSignatures})
        for (TSignatureTest test : group())
            KeepBest(best, test(Head));
    return best;
}

}  // namespace verdict
