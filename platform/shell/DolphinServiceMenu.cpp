// SPDX-License-Identifier: GPL-3.0-or-later
// Dolphin (and the rest of KDE) reads service menus: desktop entries of type Service below
// kio/servicemenus, which Dolphin runs only while they are executable.
#include <cctype>
#include <string>
#include <vector>

#include "platform/shell/ActionFiles.h"
#include "platform/shell/ActionTarget.h"
#include "platform/shell/ActionText.h"

namespace {

// Identifier of a desktop action: letters, digits and '-'.
std::string DesktopActionId(const std::string& verb) {
    std::string id;
    for (const char c : verb)
        id += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '-';
    return id;
}

std::string DolphinContent(const TShellVerbAction& a, const std::string& label) {
    const std::string id = DesktopActionId(a.Verb);
    // Every file and folder; %F passes the whole selection to one start.
    std::vector<std::string> lines = {"[Desktop Entry]", "Type=Service", "MimeType=all/allfiles;inode/directory;",
                                      "Actions=" + id + ";", "X-KDE-ServiceTypes=KonqPopupMenu/Plugin",
                                      "X-KDE-Priority=TopLevel", MarkerLine(a.Verb), "",
                                      "[Desktop Action " + id + "]", "Name=" + KeyFileEscape(label)};
    if (!a.Icon.empty())
        lines.push_back("Icon=" + KeyFileEscape(a.Icon));
    lines.push_back("Exec=" + KeyFileEscape(DesktopExec(a)));
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

}  // namespace

const TVerbFileTarget& DolphinServiceMenus() {
    static const TVerbFileTarget target(
        {TFileManager::Dolphin, "kio/servicemenus", ".desktop", 0755, "a Dolphin service menu", DolphinContent});
    return target;
}
