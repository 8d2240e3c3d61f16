// The two context-menu verbs for all files, "Encrypt with Lockvane" and "Decrypt with
// Lockvane": each starts the program with the chosen file and "/encrypt" or "/decrypt".
#pragma once

#include <string>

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
