// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a program for a test: arguments, standard input, extra environment, captured output.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

struct ProcessOptions {
    std::string input;                            // written to standard input
    std::vector<std::string> env;                 // extra "NAME=value" entries
    std::vector<std::pair<int, std::string>> fds;  // extra descriptors: number -> content to read
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Starts a program without waiting (standard input empty, output discarded to the given file).
pid_t StartProcess(const std::vector<std::string>& argv, const std::string& stderrFile);
// Waits for it; returns the exit status, or 128 + signal number.
int WaitProcess(pid_t pid);
