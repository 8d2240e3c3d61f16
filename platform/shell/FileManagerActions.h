// SPDX-License-Identifier: GPL-3.0-or-later
// Per-user context-menu actions for all files, written for each common Linux file manager:
//   Dolphin      $XDG_DATA_HOME/kio/servicemenus/<verb>.desktop      (executable service menu)
//   Nautilus     $XDG_DATA_HOME/nautilus/scripts/<menu text>          (executable script)
//   Nemo         $XDG_DATA_HOME/nemo/actions/<verb>.nemo_action
//   Caja & co.   $XDG_DATA_HOME/file-manager/actions/<verb>.desktop   (file-manager actions)
//   Thunar       $XDG_CONFIG_HOME/Thunar/uca.xml                      (merged with the user's own)
// XDG_DATA_HOME defaults to ~/.local/share and XDG_CONFIG_HOME to ~/.config.
//
// Each action is offered for one file or several, and for folders (the program takes a folder
// file by file); the selection is passed in one start. Each shows the verb's icon.
//
// Every argument of the command is written in the target format's own quoting, so no character
// of a program path or of a selected file name can change what runs. Each file carries a marker
// naming its verb (a key in the .desktop formats, a comment in the script, the unique-id of the
// Thunar action); only marked files are ever replaced or removed, so the user's own files and
// actions are left alone. Folders created to hold the files are removed with the last of them
// (ActionFolders.h). Each format has a source file of its own over a shared core (ActionTarget.h).
//
// Dolphin, Nemo and the readers of file-manager actions also look in the system's data folders
// ($XDG_DATA_DIRS, /usr/share): the same files there serve every user, and a user's own file of
// the same name takes the place of the system's one.
#pragma once

#include <string>
#include <vector>

#include "platform/shell/ActionFailures.h"

struct TShellVerbArgument {
    bool IsSelectedFile = false;  // true: the file the user chose; false: Text as it stands
    std::string Text;
};

struct TShellVerbAction {
    std::string Verb;                         // the verb's key name (see IsValidVerbName)
    std::string Label;                        // the menu text
    std::string Icon;                         // the icon's name in the desktop's theme; empty: none
    std::vector<TShellVerbArgument> Command;  // the program first, then its arguments
};

// Verb names become file names and identifiers: letters, digits, '.', '_' and '-', not
// starting with '.'.
bool IsValidVerbName(const std::string& Verb);

// Writes (or rewrites) the verb's action for every file manager. Registering the same action
// twice gives the same files.
void InstallFileManagerActions(const TShellVerbAction& Action);

// Removes every action of the verb; returns whether there was any. Harmless when there is none.
bool RemoveFileManagerActions(const std::string& Verb);

// Whether any file manager holds an action of the verb.
bool FileManagerActionsExist(const std::string& Verb);

// The file managers (or groups of them reading one format) that actions are written for.
enum class TFileManager { Dolphin, Nautilus, Nemo, Thunar, FileManagerActions };
// The name users know it by ("Dolphin", "PCManFM-Qt, PCManFM and Caja").
std::string FileManagerName(TFileManager Manager);

// What one file manager's part of installing or removing one verb's action did.
struct TActionStep {
    TFileManager Manager = TFileManager::Dolphin;
    std::string Verb;
    bool Install = true;  // true: written; false: removed
    // Install: the action was not there before. Removal: an action was removed.
    bool Changed = false;
    // Install: the file manager shows the action for all users already (Place), and would show
    // a copy for the user as a second entry, so none was written (and an older one removed).
    bool Covered = false;
    std::string Place;                        // the folder, or for Thunar its file
    std::vector<std::string> RemovedFolders;  // folders made for actions, removed once empty
    std::string Error;                        // why the step failed; empty when it did not
};

// Collects the steps of every install and removal done on this thread while it exists.
class TActionLog {
public:
    TActionLog();
    ~TActionLog();
    TActionLog(const TActionLog&) = delete;
    TActionLog& operator=(const TActionLog&) = delete;
    const std::vector<TActionStep>& Steps() const { return fSteps; }
    void Add(const TActionStep& Step) { fSteps.push_back(Step); }

private:
    std::vector<TActionStep> fSteps;
    TActionLog* fOuter;
};

// A file of an action for all users, its path relative to a system data folder (/usr/share).
struct TActionFile {
    std::string RelativePath;
    std::string Content;
};
// The verb's action files for the file managers that read the system's data folders (Dolphin,
// Nemo, the readers of file-manager actions). Each has the name and the content that
// InstallFileManagerActions gives the user's own file.
std::vector<TActionFile> SystemWideActionFiles(const TShellVerbAction& Action);

// Thunar's "Send To" entries for all users (Thunar/sendto/ below a system data folder): desktop
// entries that start the command with the selection.
TActionFile ThunarSendToFile(const TShellVerbAction& Action);

// The GNOME Files (Nautilus) extension for all users, for the python3-nautilus loader: one Python
// file (nautilus-python/extensions/lockvane.py below a system data folder) that adds every
// action at the top of the menu of a selection of local files and folders.
TActionFile NautilusExtensionFile(const std::vector<TShellVerbAction>& Actions);
// Whether Nautilus's Python loader is installed (tests may answer for it).
bool NautilusPythonInstalled();
void SetNautilusPythonProbeForTests(bool (*Probe)());
