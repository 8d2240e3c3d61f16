// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a program on a pseudo-terminal of its own, as a user at a terminal would: its standard
// input, output and error and its controlling terminal (/dev/tty) are the terminal.
#pragma once

#include <string>
#include <vector>

struct TerminalResult {
    int status = -1;     // exit status, or 128 + signal number
    std::string screen;  // everything the program wrote to the terminal (with the echo of what was typed)
};

// Types each entry of `typed` (a line, with its "\n") after the screen shows the prompt paired
// with it, then reads until the program ends.
TerminalResult RunInTerminal(const std::vector<std::string>& argv,
                             const std::vector<std::pair<std::string, std::string>>& promptAndTyped = {});
