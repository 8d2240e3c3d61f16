// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartUp.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>

#include "app/ShellVerbs.h"
#include "job/OutputName.h"
#include "platform/shell/FileManagerActions.h"


TCommandLine ReadCommandLine(int argc, const char* const* argv) {
    TCommandLine line;
    if (argc > 1 && argv[1])
        line.A1 = argv[1];
    if (argc > 2 && argv[2])
        line.A2 = argv[2];
    for (int i = 1; i < argc; ++i)
        if (argv[i])
            line.Arguments.emplace_back(argv[i]);
    return line;
}

namespace {
TCommandLine gProgramCommandLine;
}  // namespace

void SetProgramCommandLine(const TCommandLine& Line) {
    gProgramCommandLine = Line;
}

const TCommandLine& ProgramCommandLine() {
    return gProgramCommandLine;
}

TStartUpBranch ChooseStartUpBranch(const std::string& A1) {
    if (A1 == "/unregister")
        return TStartUpBranch::Unregister;
    if (A1 == "/register")
        return TStartUpBranch::Register;
    if (A1 == "--help")
        return TStartUpBranch::Help;
    if (A1 == "--version")
        return TStartUpBranch::Version;
    // Reached by file names and also by near misses: "/Register" differs in case and so opens the
    // window.
    return TStartUpBranch::RunWindow;
}

std::string HelpText() {
    return "Usage: lockvane [FILE [/decrypt]]\n"
           "       lockvane FILE|FOLDER... [/encrypt | /decrypt]\n"
           "       lockvane /register | /unregister\n"
           "       lockvane --help | --version\n"
           "\n"
           "Encrypts and decrypts files with a passphrase, in a window.\n"
           "\n"
           "  FILE            open the window with FILE as the input file, to encrypt it\n"
           "  FILE /decrypt   the same, to decrypt it\n"
           "  FILE|FOLDER...  several files, or the files in folders: the window lists them and\n"
           "                  encrypts or decrypts them one after another with one passphrase\n"
           "  /register       add \"Encrypt with Lockvane\" and \"Decrypt with Lockvane\" to the\n"
           "                  right-click menu of the file managers, for the current user\n"
           "  /unregister     remove them again\n"
           "  --help          show this help and exit\n"
           "  --version       show the version and exit\n"
           "\n"
           "In the window, Tab moves through the fields and buttons, Alt+E encrypts, Alt+D\n"
           "decrypts, Alt+Q quits, and Enter in a passphrase box starts the job.\n"
           "Escape cancels a running job. A window that is already open takes the files\n"
           "of a later start.\n"
           "lockvane-cli does the same from a terminal.\n";
}

std::string VersionText() {
    // The pieces are joined by the compiler, so LOCKVANE_VERSION must expand to a string literal.
    return "lockvane " LOCKVANE_VERSION "\n";
}

int RunBranchWithoutWindow(TStartUpBranch Branch) {
    switch (Branch) {
        case TStartUpBranch::Help:
            std::fputs(HelpText().c_str(), stdout);
            break;
        case TStartUpBranch::Version:
            std::fputs(VersionText().c_str(), stdout);
            break;
        case TStartUpBranch::Register:
        case TStartUpBranch::Unregister:
            return RunShellVerbBranch(Branch);
        case TStartUpBranch::RunWindow:
            break;
    }
    // Printed text may still sit in the buffer; flushing here lets a failed write, such as to a
    // full disk, show in the exit code.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int RunShellVerbBranch(TStartUpBranch Branch) {
    if (Branch != TStartUpBranch::Register && Branch != TStartUpBranch::Unregister)
        return 0;
    const bool registering = Branch == TStartUpBranch::Register;
    // Declared before the verbs are added or removed; its steps are read afterwards to build the
    // report.
    TActionLog log;
    std::string failure;
    try {
        if (registering)
            RegisterShellVerbs();
        else
            UnregisterShellVerbs();
    } catch (const std::exception& e) {
        // Held back rather than printed, since the report's own lines usually give the reason in
        // more detail.
        failure = e.what();
    }
    const TShellVerbReport report = ReportShellVerbs(log.Steps(), registering);
    for (const std::string& line : report.Done)
        std::printf("%s\n", line.c_str());
    // Standard output may be buffered, so it is flushed to keep the success lines ahead of the
    // errors when both go to the same place.
    std::fflush(stdout);
    for (const std::string& line : report.Failed)
        std::fprintf(stderr, "lockvane: %s\n", line.c_str());
    // A failure that no file manager's step accounts for (the program's own path, say).
    if (!failure.empty() && report.Failed.empty())
        std::fprintf(stderr, "lockvane: %s\n", failure.c_str());
    return failure.empty() && report.Failed.empty() ? 0 : 1;
}

namespace {

// A file (following links), not a folder or anything else.
bool IsExistingFile(const std::string& name) {
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<TPreselection> CommandLinePreselection(const std::string& A1, const std::string& A2) {
    // Anything but an existing regular file, including an empty argument or a folder, leaves the
    // window without a preselection.
    if (!IsExistingFile(A1))
        return std::nullopt;
    TPreselection p;
    p.InputFile = A1;
    p.Decrypt = A2 == "/decrypt";
    // The flag is true for encryption, hence the negation: "/encrypt" or no second argument leaves
    // Decrypt false and passes true.
    p.OutputFile = DefaultOutputName(A1, !p.Decrypt);
    return p;
}

namespace {

bool IsFolder(const std::string& name) {
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<TManyFileStart> ManyFileStart(const std::vector<std::string>& Arguments) {
    TManyFileStart start;
    start.Operands = Arguments;
    if (!start.Operands.empty() && (start.Operands.back() == "/encrypt" || start.Operands.back() == "/decrypt")) {
        start.Decrypt = start.Operands.back() == "/decrypt";
        start.Operands.pop_back();
    }
    if (start.Operands.empty())
        return std::nullopt;
    // "FILE WORD": the one-file form, whatever WORD is, unless WORD is a file or folder too.
    if (start.Operands.size() == 1 && !IsFolder(start.Operands[0]))
        return std::nullopt;
    if (Arguments.size() == 2 && !start.Decrypt && !IsFolder(Arguments[0]) && !IsExistingFile(Arguments[1]) &&
        !IsFolder(Arguments[1]))
        return std::nullopt;
    return start;
}

std::vector<std::string> AbsoluteArguments(const std::vector<std::string>& Arguments,
                                           const std::string& WorkingFolder) {
    std::vector<std::string> out;
    for (const std::string& a : Arguments) {
        if (a.empty() || a[0] == '/' || WorkingFolder.empty())
            out.push_back(a);
        else
            out.push_back(WorkingFolder + (WorkingFolder.back() == '/' ? "" : "/") + a);
    }
    return out;
}
