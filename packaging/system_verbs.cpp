// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the file-manager verbs for all users: lockvane-system-verbs PROGRAM DATAFOLDER writes
// the actions that start PROGRAM below DATAFOLDER (the installed tree's share folder). Run when
// Lockvane is installed, so that the actions name the program where it is installed.
#include <cstdio>
#include <exception>

#include "app/ShellVerbs.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: lockvane-system-verbs PROGRAM DATAFOLDER\n", stderr);
        return 2;
    }
    try {
        for (const std::string& file : WriteSystemShellVerbs(argv[1], argv[2]))
            std::printf("-- Installing: %s\n", file.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lockvane-system-verbs: %s\n", e.what());
        return 1;
    }
}
