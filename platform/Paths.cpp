// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

std::string ExtractFilePath(const std::string& Name) {
    const size_t slash = Name.rfind('/');
    return slash == std::string::npos ? std::string() : Name.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& Name) {
    const size_t slash = Name.rfind('/');
    return slash == std::string::npos ? Name : Name.substr(slash + 1);
}

std::string IncludeTrailingPathDelimiter(const std::string& Name) {
    return !Name.empty() && Name.back() == '/' ? Name : Name + "/";
}

std::string FolderOf(const std::string& Name) {
    const size_t slash = Name.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return Name.substr(0, slash);
}

std::string JoinPath(const std::string& Folder, const std::string& Name) {
    return Folder.empty() ? Name : IncludeTrailingPathDelimiter(Folder) + Name;
}

std::string HomeFolderPath() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

std::string Quoted(const std::string& Name) {
    return "'" + Name + "'";
}
