// SPDX-License-Identifier: GPL-3.0-or-later
// The text of the file managers' action files: the quoting rules of their formats, and the menu
// text and command checked so that nothing written can change what runs.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/shell/FileManagerActions.h"

// Text formats (desktop entries, XML) cannot carry control characters other than tab and line
// breaks, nor bytes that are not UTF-8; a shell script can carry anything.
bool FitsTextFormat(const std::string& Text);
// Whether every literal argument of the command fits a text format.
bool CommandFitsTextFormat(const TShellVerbAction& Action);

// Menu text: control characters become blanks and bytes that are not UTF-8 become '?', so the
// text can go anywhere; empty text falls back to the verb's name.
std::string CleanLabel(const std::string& Label, const std::string& Verb);

// Text with every From replaced by To.
std::string Replace(const std::string& Text, char From, const std::string& To);
// A literal percent sign in texts where '%' starts a field code.
std::string EscapePercent(const std::string& Text);
// POSIX shell quoting, also read by GLib's argument parser: everything between single quotes is
// literal; a single quote itself is closed, escaped and reopened.
std::string ShellQuote(const std::string& Text);
// Quoting of one argument of a desktop entry's Exec key: the whole argument between double
// quotes, with '"', '`', '$' and '\' escaped by a backslash.
std::string DesktopQuote(const std::string& Text);
// The escapes of a desktop entry's string values, applied on top of the Exec quoting.
std::string KeyFileEscape(const std::string& Text);
// XML element text: markup characters as entities, and line breaks and tabs as character
// references so that no parser normalises them away.
std::string XmlEscape(const std::string& Text);

// Joins the command's arguments, each literal one quoted by Quote and each selected-file one
// replaced by FileCode.
std::string JoinCommand(const std::vector<TShellVerbArgument>& Command, const std::string& FileCode,
                        std::string (*Quote)(const std::string&));
// A literal argument of a command that is split like a shell after its field codes (started by
// '%') have been replaced, as Nemo and Thunar do.
std::string ShellQuoteFieldText(const std::string& Text);
// The Exec value of the desktop-entry formats: every literal argument quoted, %F for the
// selected files.
std::string DesktopExec(const TShellVerbAction& Action);

// The lines of a file, each ended by a line break.
std::string Lines(std::initializer_list<std::string> Each);
