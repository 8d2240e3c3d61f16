// SPDX-License-Identifier: GPL-3.0-or-later
// Where lockvane-cli takes a passphrase from: the terminal without echo, the first line of a
// file, or the first line read from an inherited descriptor. Never from the command line.
#pragma once

#include <string>

// Reads from the controlling terminal with echo off; restores the terminal however it ends.
// Raises std::runtime_error when there is no terminal.
std::string ReadPassphraseFromTerminal(const std::string& prompt);

// The first line of the file, without its line ending ("\n" or "\r\n").
std::string ReadPassphraseFromFile(const std::string& path);

// The first line read from descriptor fd, without its line ending.
std::string ReadPassphraseFromFd(int fd);
