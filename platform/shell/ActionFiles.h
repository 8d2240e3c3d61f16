// SPDX-License-Identifier: GPL-3.0-or-later
// The files of the file managers' actions: where the file managers look, the marker that says a
// file is ours, and writing and removing such files without ever touching one of the user's.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// The user's data folder ($XDG_DATA_HOME, default ~/.local/share) and configuration folder
// ($XDG_CONFIG_HOME, default ~/.config). Raise EShellActionError without a home folder.
std::filesystem::path DataHome();
std::filesystem::path ConfigHome();
// The system's configuration folders ($XDG_CONFIG_DIRS, default /etc/xdg), most important first.
std::vector<std::filesystem::path> ConfigDirs();
// The system's data folders ($XDG_DATA_DIRS, default /usr/local/share and /usr/share), most
// important first.
std::vector<std::filesystem::path> DataDirs();

// The marker line of the verb's files, "X-Lockvane-Shell-Verb=<verb>".
std::string MarkerLine(const std::string& Verb);

// strerror's text for an error number.
std::string Reason(int Error);
// Reads the whole file; false if it cannot be read.
bool ReadWhole(const std::filesystem::path& Path, std::string& Content);
// Whether anything (a link included) is at Path.
bool Exists(const std::filesystem::path& Path);
// The permission bits of the file at Path (following links), or Fallback when there is none.
mode_t ModeOr(const std::filesystem::path& Path, mode_t Fallback);
// Whether the file at Path carries Marker as one of its lines.
bool IsOurs(const std::filesystem::path& Path, const std::string& Marker);

// Writes through a temporary file in the same (existing) folder and renames it over the target,
// so the target is never seen half-written.
void WriteAtomically(const std::filesystem::path& Path, const std::string& Content, mode_t Mode);

// Writes a file of ours, refusing to replace a file that is someone else's. The folders made for
// it are recorded in it, in comment lines (every format written this way takes "#" comments).
// Returns whether the file is new.
bool WriteOurFile(const std::filesystem::path& Path, const std::string& Content, mode_t Mode,
                  const std::string& Marker);
// Removes a file of ours; adds the folders it recorded to Folders. False if there was none.
bool RemoveOurFile(const std::filesystem::path& Path, const std::string& Marker,
                   std::vector<std::filesystem::path>& Folders);
