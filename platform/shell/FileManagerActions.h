// Per-user context-menu actions for all files, written for each common Linux file manager:
//   Dolphin      $XDG_DATA_HOME/kio/servicemenus/<verb>.desktop      (executable service menu)
//   Nautilus     $XDG_DATA_HOME/nautilus/scripts/<menu text>          (executable script)
//   Nemo         $XDG_DATA_HOME/nemo/actions/<verb>.nemo_action
//   Caja & co.   $XDG_DATA_HOME/file-manager/actions/<verb>.desktop   (file-manager actions)
//   Thunar       $XDG_CONFIG_HOME/Thunar/uca.xml                      (merged with the user's own)
// XDG_DATA_HOME defaults to ~/.local/share and XDG_CONFIG_HOME to ~/.config.
//
// Every argument of the command is written in the target format's own quoting, so no character
// of a program path or of a selected file name can change what runs. Each file carries a marker
// naming its verb (a key in the .desktop formats, a comment in the script, the unique-id of the
// Thunar action); only marked files are ever replaced or removed, so the user's own files and
// actions are left alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Exception.h"

struct TShellVerbArgument {
    bool IsSelectedFile = false;  // true: the file the user chose; false: Text as it stands
    std::string Text;
};

struct TShellVerbAction {
    std::string Verb;                         // the verb's key name (see IsValidVerbName)
    std::string Label;                        // the menu text
    std::vector<TShellVerbArgument> Command;  // the program first, then its arguments
};

// Raised when the action of at least one file manager could not be written or removed. The
// other file managers were still handled; the message names each failure.
class EShellActionError : public Exception {
    using Exception::Exception;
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

// The text of a Thunar uca.xml with the verb's actions replaced by Action (added just before the
// list's closing tag), the rest of the text unchanged; nothing when the text is not a list of
// Thunar actions.
std::optional<std::string> MergeThunarAction(const std::string& UcaText, const TShellVerbAction& Action);
