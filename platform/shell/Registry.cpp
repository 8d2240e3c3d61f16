// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/Registry.h"

#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstring>

#include "platform/shell/CommandLine.h"
#include "platform/shell/FileManagerActions.h"

namespace {

bool SameName(const std::string& a, const char* b) {
    return ::strcasecmp(a.c_str(), b) == 0;
}

}  // namespace

// With \*\shell open, "edit\command" gives the parts *, shell, edit, command; "\*\shell" gives
// just * and shell. An empty key yields the open key's own path.
std::vector<std::string> TRegistry::Resolve(const std::string& key) const {
    std::vector<std::string> path;
    if (key.empty() || key[0] != '\\')
        path = fCurrent;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find('\\', start);
        if (end == std::string::npos)
            end = key.size();
        // Empty parts are dropped, so a leading, doubled or trailing backslash adds nothing to the
        // path.
        if (end > start)
            path.push_back(key.substr(start, end - start));
        start = end + 1;
    }
    return path;
}

// Key names compare without regard to case, as in the registry; a verb keeps the case it was
// written with.
TRegistry::TKind TRegistry::Classify(const std::vector<std::string>& path, std::string* verb) const {
    if (path.empty())
        return TKind::Upper;
    if (path[0] != "*")
        return TKind::Invalid;
    if (path.size() == 1)
        return TKind::Upper;
    if (!SameName(path[1], "shell"))
        return TKind::Invalid;
    if (path.size() == 2)
        return TKind::Upper;
    if (!IsValidVerbName(path[2]))
        return TKind::Invalid;
    *verb = path[2];
    // fVerbs compares names by case, so the spelling already stored is taken over: after "Edit", a
    // path with "edit" reaches the same entry instead of starting a second one.
    for (const auto& [known, state] : fVerbs)
        if (SameName(known, path[2].c_str()))
            *verb = known;
    if (path.size() == 3)
        return TKind::Verb;
    if (path.size() == 4 && SameName(path[3], "command"))
        return TKind::Command;
    return TKind::Invalid;
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
    const std::vector<std::string> path = Resolve(Key);
    std::string verb;
    const TKind kind = Classify(path, &verb);
    if (kind == TKind::Invalid)
        return false;
    if (kind == TKind::Verb || kind == TKind::Command) {
        const auto known = fVerbs.find(verb);
        // A verb entry alone does not make its command key exist; the command must have been set.
        // Installed actions count for both kinds, since they are written only once there is a
        // command.
        const bool exists =
            kind == TKind::Verb ? known != fVerbs.end() : known != fVerbs.end() && known->second.Command;
        if (!exists && !FileManagerActionsExist(verb)) {
            if (!CanCreate)
                return false;
            fVerbs[verb];  // created: it becomes an action once it has a command
        }
    }
    fCurrent = path;
    fOpen = true;
    return true;
}

void TRegistry::CloseKey() {
    fOpen = false;
    // With the path cleared, a relative key resolves from the root again.
    fCurrent.clear();
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
    std::string verb;
    const TKind kind = fOpen ? Classify(fCurrent, &verb) : TKind::Invalid;
    if (fOpen && kind == TKind::Verb && SameName(Name, "Icon")) {
        TVerb& state = fVerbs[verb];
        state.Icon = Value;
        if (state.Command)
            Publish(verb);
        return;
    }
    if (!fOpen || !Name.empty() || (kind != TKind::Verb && kind != TKind::Command))
        throw ERegistryException("Failed to set data for '" + Name + "': only a shell verb's default value can be set");
    TVerb& state = fVerbs[verb];
    (kind == TKind::Verb ? state.Label : state.Command) = Value;
    if (state.Command)
        Publish(verb);
}

TShellVerbAction ShellVerbActionOf(const std::string& Verb, const std::string& Label, const std::string& Command,
                                   const std::string& Icon) {
    TShellVerbAction action;
    action.Verb = Verb;
    action.Icon = Icon;
    // A verb without a menu text shows its key name, as in the shell.
    action.Label = Label.empty() ? Verb : Label;
    for (const std::string& arg : SplitCommandLine(Command)) {
        // "%1" (or its long-name form "%L") stands for the chosen file.
        const bool file = arg == "%1" || arg == "%L";
        action.Command.push_back({file, file ? std::string() : arg});
    }
    if (action.Command.empty())
        throw ERegistryException("Failed to set data for '': the command of '" + Verb + "' is empty");
    return action;
}

void TRegistry::Publish(const std::string& verb) {
    const TVerb& state = fVerbs.at(verb);
    InstallFileManagerActions(ShellVerbActionOf(verb, state.Label.value_or(verb), *state.Command, state.Icon));
}

bool TRegistry::DeleteKey(const std::string& Key) {
    std::string verb;
    const TKind kind = Classify(Resolve(Key), &verb);
    if (kind != TKind::Verb && kind != TKind::Command)
        return false;
    // Noted before the entry changes, so deleting a verb that never had a command still reports
    // true. Deleting only the command key keeps the menu text for a later command.
    bool existed = false;
    if (const auto known = fVerbs.find(verb); known != fVerbs.end()) {
        existed = kind == TKind::Verb || known->second.Command.has_value();
        if (kind == TKind::Verb)
            fVerbs.erase(known);
        else
            known->second.Command.reset();
    }
    // Without its command a verb does nothing, so either key takes the actions away.
    return RemoveFileManagerActions(verb) || existed;
}

std::string OwnExecutablePath() {
    std::string path(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            throw ERegistryException(std::string("cannot find the program's own path: ") + std::strerror(errno));
        // readlink cuts a long path without an error, so a result that fills the buffer may be
        // incomplete: 4096 bytes read into 4096 leads to another try with 8192.
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}
