// SPDX-License-Identifier: GPL-3.0-or-later
// Prior probabilities of bytes and characters in text, the starting point of the text models
// before they adapt to the bytes in hand. Characters a text file never holds (most control
// characters, surrogates, non-characters) have probability 0, which is what makes noise fail
// the text models within a few bytes.
#pragma once

#include <array>
#include <cstdint>

namespace verdict {

// Probability of each byte in 8-bit prose: mostly English-like ASCII, some Latin-1 / Windows
// letters and punctuation above 0x7F, tab, line ends, and rare form feed, escape, backspace and
// end-of-file marks. Sums to 1.
const std::array<double, 256>& ProsePrior();

// The same for source code, markup and configuration files: more capitals, digits, symbols and
// line ends, fewer blanks. Sums to 1.
const std::array<double, 256>& CodePrior();

// Probability of a Unicode code point in text in any script. Sums to less than 1.
double CodePointPrior(uint32_t CodePoint);

}  // namespace verdict
