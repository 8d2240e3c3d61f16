// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/ActionFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/Paths.h"
#include "platform/shell/ActionFailures.h"
#include "platform/shell/ActionFolders.h"

namespace fs = std::filesystem;

namespace {

const char* const kMarkerKey = "X-Lockvane-Shell-Verb=";

std::string HomeDir() {
    if (std::string home = HomeFolderPath(); !home.empty())
        return home;
    throw EShellActionError("cannot find the home folder");
}

// An XDG base folder: the variable if it holds an absolute path (relative ones are invalid and
// ignored), otherwise the default below the home folder.
fs::path XdgHome(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return value;
    return fs::path(HomeDir()) / fallback;
}

// The folders recorded by our files (of any verb) in a folder: a new file there takes them over,
// so that they go with the last of those files.
std::vector<fs::path> FoldersRecordedBeside(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    // A folder that does not exist sets ec at once and gives an empty result; an error while
    // stepping ends the scan with what was found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        std::string content;
        if (!it->is_regular_file(typeEc) || !ReadWhole(it->path(), content))
            continue;
        // The verb is left off, so files of every verb match. The leading line break ties the key
        // to the start of a line, either bare or behind the "# " of a script.
        const bool ours = content.find(std::string("\n") + kMarkerKey) != std::string::npos ||
                          content.find(std::string("\n# ") + kMarkerKey) != std::string::npos;
        if (ours)
            for (const fs::path& f : RecordedFolders(content))
                found.push_back(f);
    }
    return found;
}

}  // namespace

fs::path DataHome() {
    return XdgHome("XDG_DATA_HOME", ".local/share");
}

fs::path ConfigHome() {
    return XdgHome("XDG_CONFIG_HOME", ".config");
}

std::vector<fs::path> ConfigDirs() {
    std::vector<fs::path> dirs;
    const char* value = std::getenv("XDG_CONFIG_DIRS");
    std::stringstream list(value && *value ? value : "/etc/xdg");
    std::string dir;
    // Empty and relative entries are dropped: "/etc/xdg::conf:/opt/xdg" gives /etc/xdg and
    // /opt/xdg.
    while (std::getline(list, dir, ':'))
        if (!dir.empty() && dir[0] == '/')
            dirs.emplace_back(dir);
    return dirs;
}

std::vector<fs::path> DataDirs() {
    std::vector<fs::path> dirs;
    const char* value = std::getenv("XDG_DATA_DIRS");
    std::stringstream list(value && *value ? value : "/usr/local/share:/usr/share");
    std::string dir;
    while (std::getline(list, dir, ':'))
        if (!dir.empty() && dir[0] == '/')
            dirs.emplace_back(dir);
    return dirs;
}

std::string MarkerLine(const std::string& Verb) {
    return kMarkerKey + Verb;
}

std::string Reason(int Error) {
    return std::strerror(Error);
}

bool ReadWhole(const fs::path& Path, std::string& Content) {
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    Content = buffer.str();
    return !in.bad();
}

bool Exists(const fs::path& Path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as present and WriteOurFile refuses
    // it instead of replacing it.
    return ::lstat(Path.c_str(), &st) == 0;
}

mode_t ModeOr(const fs::path& Path, mode_t Fallback) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 ? (st.st_mode & 07777) : Fallback;
}

bool IsOurs(const fs::path& Path, const std::string& Marker) {
    std::string content;
    if (!ReadWhole(Path, content))
        return false;
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line))
        if (line == Marker)
            return true;
    return false;
}

void WriteAtomically(const fs::path& Path, const std::string& Content, mode_t Mode) {
    // The temporary file sits beside the target because rename cannot cross file systems. mkstemp
    // fills in the six X's in place, so temp holds the real name afterwards.
    std::string temp = (Path.parent_path() / ("." + Path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw EShellActionError("cannot write in " + Path.parent_path().string() + ": " + Reason(errno));
    size_t done = 0;
    int err = 0;
    while (done < Content.size()) {
        // write may take fewer bytes than asked; done moves on by what was taken, and an
        // interrupted call is repeated.
        const ssize_t n = ::write(fd, Content.data() + done, Content.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // mkstemp creates the file for its owner only, so the mode is set here, before the rename
    // makes the file visible. Each later step runs only while err is 0, which keeps the first
    // error for the message.
    if (err == 0 && ::fchmod(fd, Mode) != 0)
        err = errno;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an empty file.
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temp.c_str(), Path.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        throw EShellActionError("cannot write " + Path.string() + ": " + Reason(err));
    }
}

bool WriteOurFile(const fs::path& Path, const std::string& Content, mode_t Mode, const std::string& Marker) {
    const bool exists = Exists(Path);
    if (exists && !IsOurs(Path, Marker))
        throw EShellActionError(Path.string() + " exists and was not written by Lockvane; it was left as it is");
    // This scan must come before the write: it also reads the old version of the target, whose own
    // records would otherwise be lost when it is replaced.
    std::vector<fs::path> folders = FoldersRecordedBeside(Path.parent_path());
    for (const fs::path& f : CreateFoldersFor(Path))
        folders.push_back(f);
    // Content has to end with a line break, or the first record would be glued to its last line
    // and not be recognised later.
    WriteAtomically(Path, Content + FolderRecordLines(folders, "# ", ""), Mode);
    return !exists;
}

bool RemoveOurFile(const fs::path& Path, const std::string& Marker, std::vector<fs::path>& Folders) {
    std::string content;
    if (!Exists(Path) || !IsOurs(Path, Marker) || !ReadWhole(Path, content))
        return false;
    // A file that vanished since the check counts as removed, and its recorded folders are still
    // handed over.
    if (::unlink(Path.c_str()) != 0 && errno != ENOENT)
        throw EShellActionError("cannot remove " + Path.string() + ": " + Reason(errno));
    for (const fs::path& f : RecordedFolders(content))
        Folders.push_back(f);
    return true;
}
