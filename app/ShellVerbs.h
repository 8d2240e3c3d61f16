// SPDX-License-Identifier: GPL-3.0-or-later
// The two context-menu verbs for all files, "Encrypt with Lockvane" and "Decrypt with
// Lockvane": each starts the program with the chosen file and "/encrypt" or "/decrypt".
#pragma once

#include <string>
#include <vector>

#include "platform/shell/FileManagerActions.h"

// Adds both verbs, for the running program. A file manager whose action cannot be written is
// reported by an exception (Exception) after the others have been written.
void RegisterShellVerbs();
// The same for the program at ExecutablePath (a full path).
void RegisterShellVerbs(const std::string& ExecutablePath);

// Removes both verbs. Harmless when they are not there.
void UnregisterShellVerbs();

// The command a verb stores: the quoted program path, the quoted placeholder %1 and the quoted
// direction switch, e.g. "/usr/bin/lockvane" "%1" "/encrypt".
std::string ShellVerbCommand(const std::string& ExecutablePath, const std::string& Direction);

// Writes both verbs' action files for all users below DataFolder (such as /usr/share), for the
// file managers that read it, starting the program at ExecutablePath. Returns the files written.
std::vector<std::string> WriteSystemShellVerbs(const std::string& ExecutablePath, const std::string& DataFolder);

// What registering or unregistering did, one line per file manager: those that went well, and
// those that failed (with the reason).
struct TShellVerbReport {
    std::vector<std::string> Done;
    std::vector<std::string> Failed;
};
TShellVerbReport ReportShellVerbs(const std::vector<TActionStep>& Steps, bool Registering);
