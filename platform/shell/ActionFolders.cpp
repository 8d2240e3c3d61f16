// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/ActionFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "platform/shell/ActionFailures.h"

namespace fs = std::filesystem;

namespace {

const std::string kRecord = "Lockvane created this folder: ";
const std::string kXmlCommentEnd = " -->";

bool IsFolder(const fs::path& path) {
    // stat follows links, so a link to a folder counts as a folder and is not created anew.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<fs::path> CreateFoldersFor(const fs::path& File) {
    // The missing folders, from the deepest up to the first one that exists.
    std::vector<fs::path> missing;
    for (fs::path folder = File.parent_path(); !folder.empty() && !IsFolder(folder); folder = folder.parent_path()) {
        missing.push_back(folder);
        // The parent of the root is the root itself, so without this stop the loop would never
        // end.
        if (folder == folder.root_path())
            break;
    }
    std::vector<fs::path> created;
    // Walks the list backwards so that a parent exists before its child is made: for /a/b/c with
    // only /a present, b comes before c.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) == 0) {
            // A folder that another process made in the meantime passes without an error but is
            // not listed, so it is never recorded as ours.
            created.push_back(*it);
        } else if (errno != EEXIST || !IsFolder(*it)) {
            // A plain file in the way is reported as "not a directory", which says more than "file
            // exists".
            throw EShellActionError("cannot create " + File.parent_path().string() + ": " +
                                    std::strerror(errno == EEXIST ? ENOTDIR : errno));
        }
    }
    return created;
}

std::string FolderRecordLines(const std::vector<fs::path>& Folders, const std::string& Start, const std::string& End) {
    const bool xml = End == kXmlCommentEnd;
    std::string lines;
    for (const fs::path& folder : DeepestFirst(Folders)) {
        const std::string path = folder.string();
        if (path.empty())
            continue;
        // A line break in the path would end the comment early and leave the rest of the path as
        // live content of the file.
        const bool breaksLine = path.find_first_of("\n\r") != std::string::npos;
        const bool breaksXml = xml && (path.find("--") != std::string::npos || path.back() == '-');
        if (breaksLine || breaksXml)
            continue;
        lines += Start + kRecord + path + End + "\n";
    }
    return lines;
}

std::vector<fs::path> RecordedFolders(const std::string& Content) {
    std::vector<fs::path> folders;
    std::istringstream in(Content);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find(kRecord);
        if (at == std::string::npos || at > 5)  // only after a comment mark such as "# " or "<!-- "
            continue;
        std::string path = line.substr(at + kRecord.size());
        // The XML ending is cut off whatever the format, so "<!-- Lockvane created this folder:
        // /a/b -->" gives /a/b.
        if (path.size() >= kXmlCommentEnd.size() &&
            path.compare(path.size() - kXmlCommentEnd.size(), kXmlCommentEnd.size(), kXmlCommentEnd) == 0)
            path.resize(path.size() - kXmlCommentEnd.size());
        // Only absolute paths are accepted, so a damaged record cannot lead to removing something
        // relative to the working folder.
        if (!path.empty() && path[0] == '/')
            folders.emplace_back(path);
    }
    return folders;
}

std::string WithoutFolderRecords(const std::string& Content) {
    std::string out;
    size_t start = 0;
    while (start < Content.size()) {
        size_t end = Content.find('\n', start);
        // end lies just past the line break, so a kept line is copied with it; a last line without
        // a break ends at the end of the text.
        end = end == std::string::npos ? Content.size() : end + 1;
        const size_t at = Content.find(kRecord, start);
        // The search runs on past the current line, so a hit at or beyond end belongs to a later
        // line and this one is kept.
        if (at == std::string::npos || at >= end || at - start > 5)
            out.append(Content, start, end - start);
        start = end;
    }
    return out;
}

std::vector<fs::path> DeepestFirst(std::vector<fs::path> Folders) {
    // Counts path elements, the root included: /a/b has 3 and /a has 2, so /a/b sorts first.
    auto depth = [](const fs::path& p) { return std::distance(p.begin(), p.end()); };
    std::sort(Folders.begin(), Folders.end(), [&](const fs::path& a, const fs::path& b) {
        const auto da = depth(a), db = depth(b);
        // Ties are ordered by path, which puts equal folders next to each other as std::unique
        // needs.
        return da != db ? da > db : a < b;
    });
    Folders.erase(std::unique(Folders.begin(), Folders.end()), Folders.end());
    return Folders;
}

// Taking children first lets a parent become empty in the same run: if /a holds only b, both /a/b
// and /a go.
std::vector<fs::path> RemoveEmptyFolders(const std::vector<fs::path>& Folders) {
    std::vector<fs::path> removed;
    // rmdir removes only an empty folder; anything else (not empty, gone, not ours to remove) is
    // left as it is.
    for (const fs::path& folder : DeepestFirst(Folders))
        if (::rmdir(folder.c_str()) == 0)
            removed.push_back(folder);
    return removed;
}
