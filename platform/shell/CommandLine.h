// SPDX-License-Identifier: GPL-3.0-or-later
// Command lines in the form the shell verbs store them: arguments separated by blanks, double
// quotes grouping, backslashes escaping a double quote (the Windows C runtime's rules).
#pragma once

#include <string>
#include <vector>

// Splits a command line into its arguments. Outside quotes, blanks and tabs separate arguments;
// a double quote opens or closes a quoted part; inside quotes "" stands for one double quote;
// 2n backslashes before a double quote stand for n backslashes (the quote keeps its meaning),
// 2n+1 for n backslashes and a literal double quote; other backslashes are literal. Every
// argument, the first included, follows these rules.
std::vector<std::string> SplitCommandLine(const std::string& CommandLine);

// Quotes one argument so that SplitCommandLine gives it back unchanged. A text without double
// quotes and without a trailing backslash is simply put between double quotes.
std::string QuoteCommandLineArgument(const std::string& Argument);
