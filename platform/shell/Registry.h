// SPDX-License-Identifier: GPL-3.0-or-later
// The registry keys through which the shell verbs are added and removed, mapped onto the Linux
// file managers. Only the part of the classes root that holds the verbs for all files exists:
//
//   \*\shell\<verb>            default value: the menu text
//   \*\shell\<verb>\command    default value: the command line, "%1" standing for the chosen file
//
// Nothing is kept in a registry of its own: as soon as a verb has a command, it is written as one
// action per file manager (FileManagerActions.h), and each later write rewrites it. Deleting the
// verb's key, or its command key, removes those actions. A verb's key exists while any file
// manager holds an action of it, or once this object has created it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Exception.h"

// Raised by a write that cannot be carried out; the message says why.
class ERegistryException : public Exception {
    using Exception::Exception;
};

class TRegistry {
public:
    TRegistry() = default;
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Opens Key (from the root if it starts with '\', else below the open key), creating it if
    // CanCreate. False, with the open key unchanged, if the key does not exist and may not be
    // created, or lies outside the keys this layer maps.
    bool OpenKey(const std::string& Key, bool CanCreate);
    void CloseKey();
    // Sets a value of the open key. Only the default value (Name empty) of a verb's key or of
    // its command key, and a verb key's "Icon" (the icon's name in the desktop's theme), have a
    // meaning here; any other write raises ERegistryException, as does a file manager's action
    // that cannot be written (EShellActionError).
    void WriteString(const std::string& Name, const std::string& Value);
    // Deletes a verb's key or its command key (resolved like OpenKey) with everything below it.
    // False if there was nothing to delete.
    bool DeleteKey(const std::string& Key);

private:
    struct TVerb {
        std::optional<std::string> Label;
        std::optional<std::string> Command;
        std::string Icon;
    };
    enum class TKind { Invalid, Upper, Verb, Command };  // Upper: the root, \* or \*\shell
    TKind Classify(const std::vector<std::string>& path, std::string* verb) const;
    std::vector<std::string> Resolve(const std::string& key) const;
    void Publish(const std::string& verb);

    bool fOpen = false;
    std::vector<std::string> fCurrent;
    std::map<std::string, TVerb> fVerbs;  // the verbs this object has created or written
};

// The full path of the running program.
std::string OwnExecutablePath();

struct TShellVerbAction;
// The action a verb's two values describe: its menu text (empty: the key name) and its command
// line, in which "%1" (or "%L") stands for the chosen file. Raises ERegistryException for an
// empty command.
TShellVerbAction ShellVerbActionOf(const std::string& Verb, const std::string& Label, const std::string& Command,
                                   const std::string& Icon = std::string());
