// SPDX-License-Identifier: GPL-3.0-or-later
// Names of files and folders as the system takes them: byte strings with "/" between the parts.
// One home for splitting and joining them, the home folder, and the quotes messages put around a
// name.
#pragma once

#include <string>

// The folder part of Name, up to and including its last "/"; empty when it has none.
std::string ExtractFilePath(const std::string& Name);
// The part of Name after its last "/"; all of Name when it has none.
std::string ExtractFileName(const std::string& Name);
// Name with a "/" at its end (added only when it has none).
std::string IncludeTrailingPathDelimiter(const std::string& Name);
// The folder Name is in, as a name to open: "." for a name without "/", "/" for one right below
// the root, otherwise the folder part without its final "/".
std::string FolderOf(const std::string& Name);
// Name inside Folder, with one "/" between them; Name alone when Folder is empty.
std::string JoinPath(const std::string& Folder, const std::string& Name);
// The user's home folder: $HOME when it is set and not empty, otherwise the user database's entry;
// empty when neither gives one.
std::string HomeFolderPath();
// A name as the messages show it: 'name'.
std::string Quoted(const std::string& Name);
