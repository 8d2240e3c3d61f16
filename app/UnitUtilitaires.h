// SPDX-License-Identifier: GPL-3.0-or-later
// File-name helpers of the window: the output-name check, digit grouping, and the small pieces
// of file-name handling the window's handlers use.
#pragma once

#include <string>

// ExtractFilePath, IncludeTrailingPathDelimiter and the other pieces of name handling the
// window's handlers use.
#include "platform/Paths.h"

// True if and only if the folder part of Name (everything up to and including the last "/")
// names an existing folder, and the file-name part after it contains no control character
// (U+0000 to U+001F). An empty folder part fails; an empty file-name part passes.
bool OutputNameIsValid(const std::string& Name);
// Why OutputNameIsValid fails for Name, in a few words ("the folder '/a/b/' does not exist");
// empty when it passes.
std::string OutputNameProblem(const std::string& Name);
// Why Name is not an existing file ("'/a/b' is a folder"); empty when it is one.
std::string InputNameProblem(const std::string& Name);

// The output name the window works with: a name that does not start with "/" is taken in the
// folder of InputFile (made absolute from the working folder), and a leading "~/" stands for the
// home folder. An empty name stays empty.
std::string OutputNameBesideInput(const std::string& OutputName, const std::string& InputFile);

// Inserts "," between groups of three digits counted from the right: "1234567" gives
// "1,234,567"; three digits or fewer are returned unchanged. Whatever the locale.
std::string GroupThousands(const std::string& Digits);

// Removes leading and trailing blanks and control characters (everything up to U+0020).
std::string Trim(const std::string& S);

// An existing file (anything but a folder; links are followed).
bool IsExistingFile(const std::string& Name);
bool IsExistingFolder(const std::string& Name);

// The output name proposed for a dropped file, by the job's naming rule with "_NEW"
// ("/data/Report.PDF" gives "/data/Report_NEW.pdf"; a hidden name stays hidden: "..foo" gives
// "..foo_NEW").
std::string DroppedOutputName(const std::string& InputName);

// What the window shows as the size of an input file: "1,048,576 bytes", or "no file
// specified", "file does not exist" (folders count as missing), "unable to open file".
std::string FileSizeText(const std::string& Name);
