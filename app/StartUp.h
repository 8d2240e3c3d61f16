// SPDX-License-Identifier: GPL-3.0-or-later
// What the program does when it starts, decided from its command line: add or remove the
// context-menu verbs, or run the window, possibly with a file and a direction preselected.
// Nothing here knows about windows; the entry point and the window's creation apply the results.
#pragma once

#include <optional>
#include <string>
#include <vector>

// A1 and A2: the first and second arguments after the program's own path (empty when absent).
struct TCommandLine {
    std::string A1;
    std::string A2;
    // Every argument after the program's own path.
    std::vector<std::string> Arguments;
};
TCommandLine ReadCommandLine(int argc, const char* const* argv);

// The command line the process was started with, as the entry point recorded it (empty until
// then); the window reads it when it is created.
void SetProgramCommandLine(const TCommandLine& Line);
const TCommandLine& ProgramCommandLine();

enum class TStartUpBranch {
    Unregister,  // "/unregister": remove the verbs and end
    Register,    // "/register": add the verbs and end
    Help,        // "--help": print how to start the program and end
    Version,     // "--version": print the program's name and version and end
    RunWindow,   // anything else, or nothing
};

// The exact, case-sensitive choice. Adding or removing per-user verbs needs no administrator
// rights, so both switches act directly; "/adminoption" and "/adminoptionunreg" (the elevated
// copy's switches) are not recognised and start the window.
TStartUpBranch ChooseStartUpBranch(const std::string& A1);

// Runs a branch that needs no window (every one but RunWindow) and returns the process's exit
// code. Nothing here needs a display.
int RunBranchWithoutWindow(TStartUpBranch Branch);

// Runs the Register or Unregister branch and returns the process's exit code. Each file manager
// gets one line: what was done for it on stdout, or what failed on stderr (prefixed "lockvane: "),
// and then the exit code is 1. Returns 0 at once for the other branches.
int RunShellVerbBranch(TStartUpBranch Branch);

// What --help and --version print.
std::string HelpText();
std::string VersionText();

// The preselection the window applies at creation.
struct TPreselection {
    std::string InputFile;   // A1, unchanged
    std::string OutputFile;  // A1 without its extension + "_Encrypted" or "_Decrypted" + the extension in lower case
    bool Decrypt = false;    // true: Encrypt disabled and bDec set; false: Decrypt disabled and bEnc set
};

// Nothing unless A1 names an existing file; A2 exactly "/decrypt" selects decryption, any other
// A2 encryption.
std::optional<TPreselection> CommandLinePreselection(const std::string& A1, const std::string& A2);


// The many-file start: files and folders, then optionally "/encrypt" or "/decrypt" (what the
// file-manager verbs pass for a selection). Taken when there is more than one file or folder, or
// a folder; one file keeps the one-file form above (CommandLinePreselection). Decrypt is empty
// when no direction is given.
struct TManyFileStart {
    std::vector<std::string> Operands;
    std::optional<bool> Decrypt;
};
std::optional<TManyFileStart> ManyFileStart(const std::vector<std::string>& Arguments);

// Arguments as another start gave them, its relative names taken from WorkingFolder.
std::vector<std::string> AbsoluteArguments(const std::vector<std::string>& Arguments,
                                           const std::string& WorkingFolder);
