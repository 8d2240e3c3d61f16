// SPDX-License-Identifier: GPL-3.0-or-later
// The file-manager actions format (PCManFM-Qt, PCManFM, Caja): desktop entries of type Action
// below file-manager/actions, with one profile that runs the command for any file.
#include "platform/shell/ActionFiles.h"
#include "platform/shell/ActionTarget.h"
#include "platform/shell/ActionText.h"

namespace {

// '%' starts a parameter in this format's labels too.
std::string ActionsContent(const TShellVerbAction& a, const std::string& label) {
    const std::string text = KeyFileEscape(EscapePercent(label));
    // Any selection of files and folders (all/all), passed whole (%F) to one start.
    return Lines({"[Desktop Entry]", "Type=Action", "Name=" + text, "Tooltip=" + text,
                  "Icon=" + KeyFileEscape(a.Icon), "Profiles=default;", MarkerLine(a.Verb), "",
                  "[X-Action-Profile default]", "MimeTypes=all/all;", "SelectionCount=>0",
                  "Exec=" + KeyFileEscape(DesktopExec(a))});
}

}  // namespace

const TVerbFileTarget& FileManagerActionFiles() {
    static const TVerbFileTarget target({TFileManager::FileManagerActions, "file-manager/actions", ".desktop", 0644,
                                         "a file-manager action", ActionsContent});
    return target;
}
