// SPDX-License-Identifier: GPL-3.0-or-later
// Nemo reads its own action files below nemo/actions.
#include "platform/shell/ActionFiles.h"
#include "platform/shell/ActionTarget.h"
#include "platform/shell/ActionText.h"

namespace {

// Nemo replaces its field codes in the text and splits the result like a shell (without running
// one). %F is the selection's path list, quoted by Nemo itself; Selection=notnone offers the
// action for one item or several, and Extensions=any for files and folders alike.
std::string NemoContent(const TShellVerbAction& a, const std::string& label) {
    const std::string text = KeyFileEscape(EscapePercent(label));
    const std::string exec = JoinCommand(a.Command, "%F", ShellQuoteFieldText);
    return Lines({"[Nemo Action]", "Name=" + text, "Comment=" + text, "Exec=" + KeyFileEscape(exec),
                  "Icon-Name=" + KeyFileEscape(a.Icon), "Selection=notnone", "Extensions=any;", MarkerLine(a.Verb)});
}

}  // namespace

const TVerbFileTarget& NemoActions() {
    static const TVerbFileTarget target(
        {TFileManager::Nemo, "nemo/actions", ".nemo_action", 0644, "a Nemo action", NemoContent, true});
    return target;
}
