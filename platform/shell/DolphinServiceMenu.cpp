// Dolphin (and the rest of KDE) reads service menus: desktop entries of type Service below
// kio/servicemenus, which Dolphin runs only while they are executable.
#include <cctype>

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
    return Lines({"[Desktop Entry]", "Type=Service", "MimeType=all/allfiles;", "Actions=" + id + ";",
                  "X-KDE-ServiceTypes=KonqPopupMenu/Plugin", "X-KDE-Priority=TopLevel", MarkerLine(a.Verb), "",
                  "[Desktop Action " + id + "]", "Name=" + KeyFileEscape(label),
                  "Exec=" + KeyFileEscape(DesktopExec(a))});
}

}  // namespace

const TVerbFileTarget& DolphinServiceMenus() {
    static const TVerbFileTarget target(
        {TFileManager::Dolphin, "kio/servicemenus", ".desktop", 0755, "a Dolphin service menu", DolphinContent});
    return target;
}
