// SPDX-License-Identifier: GPL-3.0-or-later
// One file manager's way of holding actions, as installing, removing and finding a verb's action
// need it. Each format has its own source file; the run over all of them is in
// FileManagerActions.cpp.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/shell/FileManagerActions.h"

class TActionTarget {
public:
    virtual ~TActionTarget() = default;
    virtual TFileManager Manager() const = 0;
    // The format's name for the message saying a command cannot be written in it ("a Nemo
    // action"), for a text format that cannot hold every command (FitsTextFormat); null for a
    // format that holds any command.
    virtual const char* TextFormatName() const = 0;
    // Where the verb's action lives, as the log names it: its folder, or the one file that holds
    // every action.
    virtual std::filesystem::path Place(const std::string& Verb) const = 0;
    // Writes (or rewrites) the verb's action with the menu text Label; returns whether it is new.
    virtual bool Install(const TShellVerbAction& Action, const std::string& Label) const = 0;
    // Removes every action of the verb and adds the folders the removed files recorded to
    // Folders; returns whether there was any.
    virtual bool Remove(const std::string& Verb, std::vector<std::filesystem::path>& Folders) const = 0;
    // Whether the file manager holds an action of the verb.
    virtual bool Has(const std::string& Verb) const = 0;
    // Where an action for all users is that the file manager shows beside the user's own (so
    // that the user's would be a second entry); empty when there is none.
    virtual std::filesystem::path CoveredBy(const TShellVerbAction&) const { return {}; }
};

// A format that keeps each verb's action in a file of its own below a data folder, named for the
// verb and carrying the marker line. The same file serves all users below the system's data
// folder (/usr/share).
struct TVerbFileFormat {
    TFileManager Manager;
    const char* Folder;     // below a data folder
    const char* Extension;  // of the file, after the verb's name
    mode_t Mode;
    const char* Name;  // the format's name in messages
    std::string (*Content)(const TShellVerbAction& Action, const std::string& Label);
    // The file manager lists a system file and the user's file of the same name both.
    bool ListsBoth = false;
};

class TVerbFileTarget : public TActionTarget {
public:
    explicit TVerbFileTarget(const TVerbFileFormat& Format) : fFormat(Format) {}
    TFileManager Manager() const override { return fFormat.Manager; }
    const char* TextFormatName() const override { return fFormat.Name; }
    std::filesystem::path Place(const std::string& Verb) const override;
    bool Install(const TShellVerbAction& Action, const std::string& Label) const override;
    bool Remove(const std::string& Verb, std::vector<std::filesystem::path>& Folders) const override;
    bool Has(const std::string& Verb) const override;
    std::filesystem::path CoveredBy(const TShellVerbAction& Action) const override;
    // The verb's file for all users, its path relative to a system data folder.
    TActionFile SystemWideFile(const TShellVerbAction& Action, const std::string& Label) const;

private:
    std::filesystem::path RelativePath(const std::string& Verb) const;
    std::filesystem::path UserFile(const std::string& Verb) const;
    TVerbFileFormat fFormat;
};

// The formats, one source file each.
const TVerbFileTarget& DolphinServiceMenus();     // DolphinServiceMenu.cpp
const TVerbFileTarget& FileManagerActionFiles();  // FileManagerActionFile.cpp
const TVerbFileTarget& NemoActions();             // NemoAction.cpp
const TActionTarget& NautilusScripts();           // NautilusScript.cpp
const TActionTarget& ThunarActions();             // ThunarActions.cpp
