// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ShellVerbs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/Exception.h"
#include "platform/shell/ActionFailures.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/Registry.h"

// No association-change notice follows the writes, and no pause: Dolphin, Nautilus, Nemo and the
// readers of the actions folder watch their folders or read them when a menu opens, Thunar reads
// its file when it starts, and none of them listens for a notice. The verbs are in place when the
// routines return.

namespace {

// The two verbs: key name, menu text, direction switch, icon (installed with the program).
struct TVerbRow {
    const char* Key;
    const char* Label;
    const char* Direction;
    const char* Icon;
};
const TVerbRow kVerbRows[] = {{"EncryptWithLockvane", "Encrypt with Lockvane", "/encrypt", "lockvane-encrypt"},
                              {"DecryptWithLockvane", "Decrypt with Lockvane", "/decrypt", "lockvane-decrypt"}};

}  // namespace

// The order matters: the file becomes the program's first argument and the direction its second,
// which is how CommandLinePreselection reads them.
std::string ShellVerbCommand(const std::string& ExecutablePath, const std::string& Direction) {
    // A path that holds a double quote or ends in a backslash gets the escapes that keep it whole.
    return QuoteCommandLineArgument(ExecutablePath) + " \"%1\" \"" + Direction + "\"";
}

void RegisterShellVerbs() {
    RegisterShellVerbs(OwnExecutablePath());
}

void RegisterShellVerbs(const std::string& ExecutablePath) {
    TRegistry Reg;
    TFailures Failures;
    const std::string& E = ExecutablePath;
    for (const TVerbRow& v : kVerbRows) {
        const std::string key = std::string("\\*\\shell\\") + v.Key;
        if (Reg.OpenKey(key, true)) {
            Failures.Try([&] { Reg.WriteString("", v.Label); });
            Failures.Try([&] { Reg.WriteString("Icon", v.Icon); });
        }
        if (Reg.OpenKey(key + "\\command", true))
            Failures.Try([&] { Reg.WriteString("", ShellVerbCommand(E, v.Direction)); });
    }
    Reg.CloseKey();
    Failures.ThrowIfAny();
}

void UnregisterShellVerbs() {
    TRegistry Reg;
    TFailures Failures;
    // The command subkeys go first and the verb keys after them, so that each verb key has lost
    // its subkey before it is deleted. A key that does not open is skipped.
    for (const TVerbRow& v : kVerbRows)
        if (Reg.OpenKey(std::string("\\*\\shell\\") + v.Key, false))
            Failures.Try([&] { Reg.DeleteKey("command"); });
    // DeleteKey takes a name relative to the open key, so the parent is opened here and not the
    // verb itself.
    for (const TVerbRow& v : kVerbRows)
        if (Reg.OpenKey("\\*\\shell", false))
            Failures.Try([&] { Reg.DeleteKey(v.Key); });
    Reg.CloseKey();
    Failures.ThrowIfAny();
}

std::vector<std::string> WriteSystemShellVerbs(const std::string& ExecutablePath, const std::string& DataFolder) {
    namespace fs = std::filesystem;
    std::vector<std::string> written;
    std::vector<TShellVerbAction> actions;
    for (const TVerbRow& v : kVerbRows)
        actions.push_back(ShellVerbActionOf(v.Key, v.Label, ShellVerbCommand(ExecutablePath, v.Direction), v.Icon));
    // Per verb: the formats the file managers read from the system's folders, and Thunar's Send
    // To entries; for all verbs at once: the GNOME Files extension.
    std::vector<TActionFile> files;
    for (const TShellVerbAction& action : actions) {
        for (TActionFile& file : SystemWideActionFiles(action))
            files.push_back(std::move(file));
        files.push_back(ThunarSendToFile(action));
    }
    files.push_back(NautilusExtensionFile(actions));
    {
        for (const TActionFile& file : files) {
            const fs::path path = fs::path(DataFolder) / file.RelativePath;
            std::error_code ec;
            fs::create_directories(path.parent_path(), ec);
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << file.Content;
            out.close();
            if (ec || !out)
                throw Exception("cannot write " + path.string() + ": " + std::strerror(ec ? ec.value() : errno));
            // Read by every user, run by none (the file managers read system-wide files whatever
            // their mode).
            ::chmod(path.c_str(), 0644);
            written.push_back(path.string());
        }
    }
    return written;
}

namespace {

// Gives "1 action", but "0 actions" and "2 actions".
std::string Count(size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

TShellVerbReport ReportShellVerbs(const std::vector<TActionStep>& Steps, bool Registering) {
    TShellVerbReport report;
    for (TFileManager manager : {TFileManager::Dolphin, TFileManager::Nautilus, TFileManager::Nemo,
                                 TFileManager::Thunar, TFileManager::FileManagerActions}) {
        std::vector<std::string> errors, folders;
        std::set<std::string> changed, unchanged, covered;
        std::string place, coveredPlace;
        bool seen = false;
        for (const TActionStep& s : Steps) {
            if (s.Manager != manager || s.Install != Registering)
                continue;
            seen = true;
            if (s.Covered) {
                covered.insert(s.Verb);
                coveredPlace = s.Place;
                continue;
            }
            if (!s.Place.empty())
                place = s.Place;
            if (!s.Error.empty() && std::find(errors.begin(), errors.end(), s.Error) == errors.end())
                errors.push_back(s.Error);
            (s.Changed ? changed : unchanged).insert(s.Verb);
            folders.insert(folders.end(), s.RemovedFolders.begin(), s.RemovedFolders.end());
        }
        if (!seen)
            continue;
        const std::string name = FileManagerName(manager) + ": ";
        if (!errors.empty()) {
            std::string line = name;
            for (size_t i = 0; i < errors.size(); ++i)
                line += (i ? "; " : "") + errors[i];
            report.Failed.push_back(line);
        } else if (Registering) {
            for (const std::string& verb : changed)
                unchanged.erase(verb);
            std::string what;
            if (!changed.empty())
                what = "added " + Count(changed.size(), "action");
            if (!unchanged.empty())
                what += (what.empty() ? "updated " : " and updated ") + Count(unchanged.size(), "action");
            if (!what.empty())
                what += " in " + place;
            // The file manager would list a copy for the user beside the one for all users.
            if (!covered.empty())
                what += (what.empty() ? "" : "; ") + std::string("the ") +
                        (covered.size() == 1 ? "action" : "actions") + " for all users in " + coveredPlace +
                        " already " + (covered.size() == 1 ? "shows" : "show") + ", so no copy for this user";
            // Thunar reads its actions when it starts.
            if (manager == TFileManager::Thunar && (!changed.empty() || !unchanged.empty()))
                what += "; restart Thunar to see them (thunar -q)";
            report.Done.push_back(name + what);
        } else if (changed.empty()) {
            report.Done.push_back(name + "nothing to remove");
        } else {
            std::string line = name + "removed " + Count(changed.size(), "action") + " from " + place;
            if (!folders.empty()) {
                line +=
                    ", and the empty " + std::string(folders.size() == 1 ? "folder" : "folders") + " made for them:";
                for (size_t i = 0; i < folders.size(); ++i)
                    line += (i ? ", " : " ") + folders[i];
            }
            report.Done.push_back(line);
        }
    }
    return report;
}
