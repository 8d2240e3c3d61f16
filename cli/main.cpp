// SPDX-License-Identifier: GPL-3.0-or-later
// lockvane-cli: the command-line front end over the same file job as the window.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"
#include "platform/Secret.h"

int main(int argc, char** argv) {
    // A file-size limit (ulimit -f) makes a write fail like any other write error, instead of
    // killing the program before it can remove its temporary.
    std::signal(SIGXFSZ, SIG_IGN);
    // Passphrases and keys pass through this process: no core file, no other process of the
    // user reading its memory.
    ProtectProcessSecrets();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(true);
        return 2;
    }
    const std::string command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    try {
        if (command == "--help" || command == "-h" || command == "help") {
            PrintUsage(false);
            return 0;
        }
        if (command == "--version" || command == "-V") {
            std::printf("lockvane-cli %s\n", LOCKVANE_VERSION);
            return 0;
        }
        for (const CommandEntry& entry : CommandTable())
            if (command == entry.name)
                return entry.run(rest);
        throw UsageError("unknown command '" + command + "'");
    } catch (const UsageError& e) {
        std::fprintf(stderr, "lockvane-cli: %s\nTry 'lockvane-cli --help'.\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lockvane-cli: %s\n", e.what());
        return 1;
    }
}
