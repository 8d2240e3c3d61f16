// SPDX-License-Identifier: GPL-3.0-or-later
// The merge of our action into a user's Thunar action list (uca.xml) over arbitrary text. A text
// that is not a list of actions is refused; otherwise the merge leaves a list that merges again
// to itself, and a list that held none of our actions gains ours in one place, the rest unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/shell/FileManagerActions.h"
#include "platform/shell/ThunarActions.h"

namespace {

// Verb names are checked before any action is written: keep only the characters they may hold.
std::string VerbFrom(const std::string& raw) {
    std::string verb;
    for (const char c : raw)
        if (IsValidVerbName(verb + c))
            verb += c;
    return verb.empty() ? "lockvane" : verb;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    TShellVerbAction action;
    action.Verb = VerbFrom(in.ConsumeRandomLengthString(16));
    action.Label = in.ConsumeRandomLengthString(24);
    action.Command.push_back({false, "/usr/bin/lockvane"});
    for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
        action.Command.push_back({in.ConsumeBool(), in.ConsumeRandomLengthString(24)});
    const std::string text = in.ConsumeRemainingBytesAsString();

    const auto merged = MergeThunarAction(text, action);
    if (!merged)
        return 0;
    const auto again = MergeThunarAction(*merged, action);
    if (!again || *again != *merged)
        std::abort();
    if (text.find("lockvane-shell-verb-") == std::string::npos) {
        // One insertion: what the merged text shares with the original at both ends covers it all.
        const auto prefix = std::mismatch(text.begin(), text.end(), merged->begin()).first - text.begin();
        const auto suffix = std::mismatch(text.rbegin(), text.rend(), merged->rbegin()).first - text.rbegin();
        if (merged->size() <= text.size() || static_cast<size_t>(prefix + suffix) < text.size())
            std::abort();
    }
    return 0;
}
