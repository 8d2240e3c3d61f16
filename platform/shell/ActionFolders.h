// SPDX-License-Identifier: GPL-3.0-or-later
// The folders made to hold the file managers' actions, and their removal once no action needs
// them. A file of ours records, in comment lines of its own format, every folder that was created
// for it or for an action of ours beside it; removing the last of those files removes the
// recorded folders again, as far as they are empty. Folders that were there before are never
// recorded, so they are never removed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Creates the folder that is to hold File and every missing folder above it; returns the ones it
// created. Raises EShellActionError when a folder cannot be created.
std::vector<std::filesystem::path> CreateFoldersFor(const std::filesystem::path& File);

// One comment line per folder, "<Start>Lockvane created this folder: <path><End>". A folder
// whose path cannot be written inside such a comment (a line break, or "--" in an XML comment) is
// left out, and so will be left in place.
std::string FolderRecordLines(const std::vector<std::filesystem::path>& Folders, const std::string& Start,
                              const std::string& End);
// The folders recorded in a text by FolderRecordLines, whatever its comment marks.
std::vector<std::filesystem::path> RecordedFolders(const std::string& Content);
// The text without its record lines.
std::string WithoutFolderRecords(const std::string& Content);

// Each folder once, deepest first (a folder before the folders that contain it).
std::vector<std::filesystem::path> DeepestFirst(std::vector<std::filesystem::path> Folders);
// Removes each folder of Folders that is empty, deepest first; returns the ones removed.
std::vector<std::filesystem::path> RemoveEmptyFolders(const std::vector<std::filesystem::path>& Folders);
