#include "app/StartUp.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>

#include "app/ShellVerbs.h"

TCommandLine ReadCommandLine(int argc, const char* const* argv) {
    TCommandLine line;
    if (argc > 1 && argv[1])
        line.A1 = argv[1];
    if (argc > 2 && argv[2])
        line.A2 = argv[2];
    return line;
}

namespace {
TCommandLine gProgramCommandLine;
}  // namespace

void SetProgramCommandLine(const TCommandLine& Line) { gProgramCommandLine = Line; }

const TCommandLine& ProgramCommandLine() { return gProgramCommandLine; }

TStartUpBranch ChooseStartUpBranch(const std::string& A1) {
    if (A1 == "/unregister")
        return TStartUpBranch::Unregister;
    if (A1 == "/register")
        return TStartUpBranch::Register;
    return TStartUpBranch::RunWindow;
}

int RunShellVerbBranch(TStartUpBranch Branch) {
    try {
        if (Branch == TStartUpBranch::Register)
            RegisterShellVerbs();
        else if (Branch == TStartUpBranch::Unregister)
            UnregisterShellVerbs();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lockvane: %s\n", e.what());
        return 1;
    }
}

namespace {

// A file (following links), not a folder or anything else.
bool IsExistingFile(const std::string& name) {
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string SuffixedFileName(const std::string& FileName, const std::string& Suffix) {
    const size_t slash = FileName.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t firstNonDot = FileName.find_first_not_of('.', nameStart);
    size_t dot = FileName.rfind('.');
    if (dot == std::string::npos || dot < nameStart || firstNonDot == std::string::npos || dot < firstNonDot)
        dot = FileName.size();
    std::string extension = FileName.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return FileName.substr(0, dot) + Suffix + extension;
}

std::optional<TPreselection> CommandLinePreselection(const std::string& A1, const std::string& A2) {
    if (!IsExistingFile(A1))
        return std::nullopt;
    TPreselection p;
    p.InputFile = A1;
    p.Decrypt = A2 == "/decrypt";
    p.OutputFile = SuffixedFileName(A1, p.Decrypt ? "_Decrypted" : "_Encrypted");
    return p;
}
