// Nemo reads its own action files below nemo/actions.
#include "platform/shell/ActionFiles.h"
#include "platform/shell/ActionTarget.h"
#include "platform/shell/ActionText.h"

namespace {

// Nemo replaces its field codes in the text and splits the result like a shell (without running
// one). %F is the selection's path list, a single path with Selection=s, quoted by Nemo itself.
std::string NemoContent(const TShellVerbAction& a, const std::string& label) {
    const std::string text = KeyFileEscape(EscapePercent(label));
    const std::string exec = JoinCommand(a.Command, "%F", ShellQuoteFieldText);
    return Lines({"[Nemo Action]", "Name=" + text, "Comment=" + text, "Exec=" + KeyFileEscape(exec), "Selection=s",
                  "Extensions=nodirs;", MarkerLine(a.Verb)});
}

}  // namespace

const TVerbFileTarget& NemoActions() {
    static const TVerbFileTarget target(
        {TFileManager::Nemo, "nemo/actions", ".nemo_action", 0644, "a Nemo action", NemoContent});
    return target;
}
