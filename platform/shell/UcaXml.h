// SPDX-License-Identifier: GPL-3.0-or-later
// The structure of Thunar's custom-action file (uca.xml), as far as merging our actions needs it:
// a root <actions> element and the <action> children whose <unique-id> is ours. Not a general
// XML parser: it accepts what Thunar writes and refuses what it cannot place safely (text outside
// the root, a document type with an internal subset, unbalanced tags).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct TUcaLayout {
    size_t RootEnd = 0;                           // offset of the closing </actions> tag
    std::vector<std::pair<size_t, size_t>> Ours;  // [begin, end) of each action of ours
};

// Scans Text: a root <actions> element whose <action> children are located, and whose
// <unique-id> texts are compared with UniqueId. False if the text is not such a document.
bool ScanUca(const std::string& Text, const std::string& UniqueId, TUcaLayout& Layout);

// Text with each action of ours cut out together with the line break that follows it.
std::string WithoutOurActions(std::string Text, const TUcaLayout& Layout);
