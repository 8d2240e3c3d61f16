// SPDX-License-Identifier: GPL-3.0-or-later
// Openings of common text formats (markup, scripts, certificates...). They count as evidence
// of text where a short head gives the text models too few characters: "<?xml version=" alone
// is 112 bits.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "verdict/SignatureKit.h"

namespace verdict {

namespace {

using namespace std::literals;

struct TOpening {
    std::string_view Text;
    bool IgnoreCase;  // letters match in either case: 7 bits each instead of 8
};

constexpr TOpening kOpenings[] = {
    {"<?xml version="sv, false},  {"<?xml "sv, false},          {"<!DOCTYPE "sv, true},   {"<html"sv, true},
    {"{\\rtf1"sv, false},         {"%!PS-Adobe-"sv, false},     {"-----BEGIN "sv, false}, {"BEGIN:VCARD"sv, false},
    {"BEGIN:VCALENDAR"sv, false}, {"[Desktop Entry]"sv, false}, {"diff --git "sv, false}, {"From: "sv, false},
};

double OpeningBits(const THead& h, const TOpening& o) {
    if (!h.Has(0, o.Text.size()))
        return 0;
    double bits = 0;
    for (size_t i = 0; i < o.Text.size(); ++i) {
        const unsigned char want = o.Text[i], have = h[i];
        if (o.IgnoreCase && std::isalpha(want)) {
            if (std::tolower(have) != std::tolower(want))
                return 0;
            bits += 7;
        } else {
            if (have != want)
                return 0;
            bits += 8;
        }
    }
    return bits;
}

// "#!" and an interpreter's absolute path ended by a blank or line end.
double ShebangBits(const THead& h) {
    size_t at = h.Is(0, "#!/"sv) ? 2 : h.Is(0, "#! /"sv) ? 3 : 0;
    if (at == 0)
        return 0;
    double bits = (at == 2 ? 16 : 24) - 1;  // one bit for the choice of form
    for (; at < h.Size(); ++at) {
        const uint8_t c = h[at];
        if (c == ' ' || c == '\n')
            return bits + OneOf(2);
        if (!(std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-'))
            return 0;
        bits += OneOf(66);
    }
    return bits;
}

}  // namespace

double TextOpeningBits(const THead& Head) {
    double best = ShebangBits(Head);
    for (const TOpening& o : kOpenings)
        best = std::max(best, OpeningBits(Head, o));
    return best;
}

}  // namespace verdict
