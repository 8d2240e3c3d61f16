// SPDX-License-Identifier: GPL-3.0-or-later
#include "verdict/TextPriors.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace verdict {

namespace {

// Relative frequency of the letters a..z in English prose, per mille.
constexpr double kLetterFrequency[26] = {82, 15, 28, 43, 127, 22, 20, 61, 70, 2,  8, 40, 24,
                                         67, 75, 19, 1,  60,  63, 91, 28, 10, 24, 2, 20, 1};

// What prose and code have in common: letters shaped like English, the rest of the table
// filled by the caller, controls text may hold, legacy code-page bytes above 0x7F.
struct TTextMix {
    double Lower, Upper, Digits, Blank, LineFeed, CarriageReturn, Tab;
};

std::array<double, 256> MakeTextPrior(const TTextMix& mix) {
    std::array<double, 256> p{};
    double letters = 0;
    for (double f : kLetterFrequency)
        letters += f;
    for (int i = 0; i < 26; ++i) {
        p['a' + i] = mix.Lower * kLetterFrequency[i] / letters;
        p['A' + i] = mix.Upper * kLetterFrequency[i] / letters;
    }
    for (int c = '0'; c <= '9'; ++c)
        p[c] = mix.Digits / 10;
    p[' '] = mix.Blank;
    p['\n'] = mix.LineFeed;
    p['\r'] = mix.CarriageReturn;
    p['\t'] = mix.Tab;
    // Form feed, escape (coloured logs), the DOS end-of-file mark and backspace (overstrike).
    p[0x0C] = p[0x1B] = p[0x1A] = p[0x08] = 0.0002;
    // Legacy code pages: Windows punctuation at 0x80-0x9F, symbols at 0xA0-0xBF and letters
    // (Latin accents, Cyrillic, Greek, Hebrew, Arabic...) at 0xC0-0xFF.
    for (int c = 0x80; c <= 0x9F; ++c)
        p[c] = 0.005 / 32;
    for (int c = 0xA0; c <= 0xBF; ++c)
        p[c] = 0.01 / 32;
    for (int c = 0xC0; c <= 0xFF; ++c)
        p[c] = 0.04 / 64;
    return p;
}

void Normalise(std::array<double, 256>& p) {
    double sum = 0;
    for (double v : p)
        sum += v;
    for (double& v : p)
        v /= sum;
}

std::array<double, 256> MakeProsePrior() {
    std::array<double, 256> p = MakeTextPrior({0.50, 0.04, 0.03, 0.16, 0.02, 0.006, 0.008});
    p['.'] = p[','] = 0.012;
    p['-'] = 0.006;
    p['\''] = p['"'] = 0.005;
    p['('] = p[')'] = 0.003;
    p[':'] = p[';'] = 0.002;
    p['!'] = p['?'] = 0.0015;
    for (unsigned char c : std::string_view("#$%&*+/<=>@[\\]^_`{|}~"))
        p[c] = 0.0009;
    Normalise(p);
    return p;
}

std::array<double, 256> MakeCodePrior() {
    std::array<double, 256> p = MakeTextPrior({0.40, 0.10, 0.05, 0.12, 0.035, 0.005, 0.015});
    for (unsigned char c : std::string_view("/*#<>=\"'-_.,:;(){}[]"))
        p[c] = 0.007;
    for (unsigned char c : std::string_view("!?@$%&+\\|^`~"))
        p[c] = 0.002;
    Normalise(p);
    return p;
}

struct TRange {
    uint32_t First, Last;
    double Mass;  // shared evenly by the code points of the range
};

// Masses of the blocks of Unicode in text; ASCII is taken from the 8-bit prior. Ranges not
// listed (surrogates, non-characters, C1 controls) have probability 0.
constexpr double kAsciiMass = 0.60;
constexpr TRange kRanges[] = {
    {0x00A0, 0x00FF, 0.04},                                 // Latin-1 letters and symbols
    {0x0100, 0x024F, 0.02},                                 // Latin Extended A and B
    {0x0250, 0x02FF, 0.002},                                // phonetic letters, modifiers
    {0x0300, 0x036F, 0.003},                                // combining marks
    {0x0370, 0x03FF, 0.025},                                // Greek
    {0x0400, 0x04FF, 0.04},                                 // Cyrillic
    {0x0500, 0x07FF, 0.03},                                 // Armenian, Hebrew, Arabic, Syriac...
    {0x0800, 0x1FFF, 0.02},                                 // Indic, Thai, Georgian, Latin Extended Additional...
    {0x2000, 0x206F, 0.015},                                // general punctuation: quotes, dashes, ellipsis
    {0x2070, 0x2BFF, 0.01},                                 // currency, arrows, mathematics, box drawing
    {0x2C00, 0x2FFF, 0.001},     {0x3000, 0x303F, 0.01},    // CJK punctuation
    {0x3040, 0x30FF, 0.03},                                 // kana
    {0x3100, 0x33FF, 0.002},     {0x3400, 0x4DBF, 0.002},   // CJK extension A
    {0x4E00, 0x9FFF, 0.06},                                 // CJK ideographs
    {0xA000, 0xABFF, 0.001},     {0xAC00, 0xD7AF, 0.03},    // Hangul
    {0xD7B0, 0xD7FF, 0.0001},    {0xE000, 0xF8FF, 0.0005},  // private use
    {0xF900, 0xFDCF, 0.001},     {0xFDF0, 0xFEFE, 0.001},   {0xFEFF, 0xFEFF, 0.004},  // byte order mark
    {0xFF00, 0xFFEF, 0.005},                                                          // full- and half-width forms
    {0xFFF0, 0xFFFD, 0.0001},    {0x10000, 0x1EFFF, 0.001},  // historic scripts, musical and mathematical symbols
    {0x1F000, 0x1FAFF, 0.008},                               // emoji and pictographs
    {0x1FB00, 0x10FFFF, 0.0005},
};

}  // namespace

const std::array<double, 256>& ProsePrior() {
    static const std::array<double, 256> prior = MakeProsePrior();
    return prior;
}

const std::array<double, 256>& CodePrior() {
    static const std::array<double, 256> prior = MakeCodePrior();
    return prior;
}

double CodePointPrior(uint32_t CodePoint) {
    if (CodePoint < 0x80) {
        static const double asciiScale = [] {
            double sum = 0;
            for (int c = 0; c < 0x80; ++c)
                sum += ProsePrior()[c];
            return kAsciiMass / sum;
        }();
        return ProsePrior()[CodePoint] * asciiScale;
    }
    const auto it = std::upper_bound(std::begin(kRanges), std::end(kRanges), CodePoint,
                                     [](uint32_t cp, const TRange& r) { return cp < r.First; });
    if (it == std::begin(kRanges))
        return 0;
    const TRange& r = *std::prev(it);
    return CodePoint <= r.Last ? r.Mass / (r.Last - r.First + 1) : 0;
}

}  // namespace verdict
