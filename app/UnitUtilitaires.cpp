#include "app/UnitUtilitaires.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

}  // namespace

bool IsExistingFile(const std::string& Name) {
    struct stat st {};
    return !Name.empty() && ::stat(Name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsExistingFolder(const std::string& Name) {
    struct stat st {};
    return !Name.empty() && ::stat(Name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool OutputNameIsValid(const std::string& Name) {
    const std::string::size_type slash = Name.rfind('/');
    if (slash == std::string::npos)
        return false;
    if (!IsExistingFolder(Name.substr(0, slash + 1)))
        return false;
    for (std::string::size_type i = slash + 1; i < Name.size(); ++i)
        if (static_cast<unsigned char>(Name[i]) < 0x20)
            return false;
    return true;
}

std::string GroupThousands(const std::string& Digits) {
    std::string out;
    const size_t n = Digits.size();
    out.reserve(n + n / 3);
    for (size_t i = 0; i < n; ++i) {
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
    while (last > first && IsBlankOrControl(S[last - 1]))
        --last;
    return S.substr(first, last - first);
}

std::string ExtractFilePath(const std::string& Name) {
    const std::string::size_type slash = Name.rfind('/');
    return slash == std::string::npos ? std::string() : Name.substr(0, slash + 1);
}

std::string ExtractFileExt(const std::string& Name) {
    const std::string::size_type slash = Name.rfind('/');
    const std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
    const std::string::size_type dot = Name.rfind('.');
    if (dot == std::string::npos || dot <= start)
        return {};
    return Name.substr(dot);
}

std::string IncludeTrailingPathDelimiter(const std::string& Name) {
    return !Name.empty() && Name.back() == '/' ? Name : Name + "/";
}

std::string DroppedOutputName(const std::string& InputName) {
    std::string ext = ExtractFileExt(InputName);
    const std::string stem = InputName.substr(0, InputName.size() - ext.size());
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return stem + "_NEW" + ext;
}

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
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        size = st.st_size;
    else
        size = ::lseek(fd, 0, SEEK_END);  // devices report their size only this way
    ::close(fd);
    if (size < 0)
        size = 0;
    return GroupThousands(std::to_string(static_cast<long long>(size))) + " bytes";
}
