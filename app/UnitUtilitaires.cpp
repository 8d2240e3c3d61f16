// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitUtilitaires.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "job/OutputName.h"

namespace {

bool IsBlankOrControl(char c) {
    // The cast matters where char is signed: bytes of UTF-8 letters, 0x80 and up, would be
    // negative and pass for blanks.
    return static_cast<unsigned char>(c) <= 0x20;
}

}  // namespace

bool IsExistingFile(const std::string& Name) {
    // Since stat follows links, a link whose target is gone counts as no file.
    struct stat st {};
    return !Name.empty() && ::stat(Name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsExistingFolder(const std::string& Name) {
    struct stat st {};
    return !Name.empty() && ::stat(Name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}


std::string OutputNameProblem(const std::string& Name) {
    if (Name.empty())
        return "no output file name was given";
    const std::string folder = ExtractFilePath(Name);
    if (folder.empty())
        return "the name " + Quoted(Name) + " has no folder";
    struct stat st {};
    // With its final "/", the folder part is found only if it is a folder.
    if (::stat(folder.c_str(), &st) != 0) {
        const int err = errno;
        if (err == EACCES)
            return "the folder " + Quoted(folder) + " cannot be reached: " + std::strerror(err);
        // The folder part without its final "/", so that a file there is seen as a file.
        const std::string bare = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
        if (::stat(bare.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            return Quoted(bare) + " is not a folder";
        return "the folder " + Quoted(folder) + " does not exist";
    }
    for (std::string::size_type i = folder.size(); i < Name.size(); ++i)
        if (static_cast<unsigned char>(Name[i]) < 0x20)
            return "the file name holds a control character";
    return {};
}

bool OutputNameIsValid(const std::string& Name) {
    return OutputNameProblem(Name).empty();
}

std::string InputNameProblem(const std::string& Name) {
    if (Name.empty())
        return "no input file name was given";
    // Must come before the file test, which also fails for a folder and would report it as absent.
    if (IsExistingFolder(Name))
        return Quoted(Name) + " is a folder";
    if (!IsExistingFile(Name))
        return "there is no file " + Quoted(Name);
    return {};
}

std::string OutputNameBesideInput(const std::string& OutputName, const std::string& InputFile) {
    if (OutputName.empty() || OutputName.front() == '/')
        return OutputName;
    if (OutputName.rfind("~/", 0) == 0) {
        const std::string home = HomeFolderPath();
        return home.empty() ? OutputName : IncludeTrailingPathDelimiter(home) + OutputName.substr(2);
    }
    std::error_code ec;
    const std::filesystem::path input = std::filesystem::absolute(InputFile, ec);
    if (ec)
        return OutputName;
    return ExtractFilePath(input.string()) + OutputName;
}

std::string GroupThousands(const std::string& Digits) {
    std::string out;
    const size_t n = Digits.size();
    out.reserve(n + n / 3);
    for (size_t i = 0; i < n; ++i) {
        // A comma goes in where the digits left are a multiple of three: for "1234567", before
        // indexes 1 and 4. Without i > 0, "123456" would start with a comma.
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += Digits[i];
    }
    return out;
}

std::string Trim(const std::string& S) {
    size_t first = 0, last = S.size();
    while (first < last && IsBlankOrControl(S[first]))
        ++first;
    // Stops at first, so a string of blanks alone gives an empty result.
    while (last > first && IsBlankOrControl(S[last - 1]))
        --last;
    return S.substr(first, last - first);
}


std::string DroppedOutputName(const std::string& InputName) { return SuffixedOutputName(InputName, "_NEW"); }

std::string FileSizeText(const std::string& Name) {
    if (Name.empty())
        return "no file specified";
    if (!IsExistingFile(Name))
        return "file does not exist";
    // Without blocking: a named pipe would otherwise hold the window until someone writes to it.
    const int fd = ::open(Name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "unable to open file";
    struct stat st {};
    off_t size = 0;
    // Asks the open descriptor, so the size is that of the file opened even if the name has since
    // been replaced.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        size = st.st_size;
    else
        size = ::lseek(fd, 0, SEEK_END);  // devices report their size only this way
    ::close(fd);
    // Seeking fails with -1 on a pipe, which is then shown as "0 bytes".
    if (size < 0)
        size = 0;
    return GroupThousands(std::to_string(static_cast<long long>(size))) + " bytes";
}
