#include "platform/shell/FileManagerActions.h"

#include "platform/shell/ActionFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// Where the file managers look.

std::string HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return pw->pw_dir;
    throw EShellActionError("cannot find the home folder");
}

// An XDG base folder: the variable if it holds an absolute path (relative ones are invalid and
// ignored), otherwise the default below the home folder.
fs::path XdgHome(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return value;
    return fs::path(HomeDir()) / fallback;
}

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
    while (std::getline(list, dir, ':'))
        if (!dir.empty() && dir[0] == '/')
            dirs.emplace_back(dir);
    return dirs;
}

// Below a data folder: the user's ($XDG_DATA_HOME) or the system's (/usr/share).
fs::path DolphinRelative(const std::string& verb) {
    return fs::path("kio/servicemenus") / (verb + ".desktop");
}
fs::path NemoRelative(const std::string& verb) {
    return fs::path("nemo/actions") / (verb + ".nemo_action");
}
fs::path ActionsRelative(const std::string& verb) {
    return fs::path("file-manager/actions") / (verb + ".desktop");
}

fs::path DolphinFile(const std::string& verb) {
    return DataHome() / DolphinRelative(verb);
}
fs::path NautilusDir() {
    return DataHome() / "nautilus/scripts";
}
fs::path NemoFile(const std::string& verb) {
    return DataHome() / NemoRelative(verb);
}
fs::path ActionsFile(const std::string& verb) {
    return DataHome() / ActionsRelative(verb);
}
fs::path ThunarFile() {
    return ConfigHome() / "Thunar/uca.xml";
}

// ---------------------------------------------------------------------------------------------
// Text.

const char* const kMarkerKey = "X-Lockvane-Shell-Verb=";

std::string MarkerLine(const std::string& verb) {
    return kMarkerKey + verb;
}
std::string ThunarId(const std::string& verb) {
    return "lockvane-shell-verb-" + verb;
}

// Length of the well-formed UTF-8 sequence that starts at s[i], or 0 if none does.
size_t Utf8SequenceLength(const std::string& s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return 1;
    size_t extra;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return 0;
    }
    for (size_t k = 1; k <= extra; ++k) {
        if (i + k >= s.size())
            return 0;
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return extra + 1;
}

bool IsValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const size_t len = Utf8SequenceLength(s, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

// Text formats (desktop entries, XML) cannot carry other control characters, nor bytes that are
// not UTF-8; a shell script can carry anything.
bool FitsTextFormat(const std::string& s) {
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7F)
            return false;
    }
    return IsValidUtf8(s);
}

// Menu text: control characters become blanks and bytes that are not UTF-8 become '?', so the
// text can go anywhere; empty text falls back to the verb's name.
std::string CleanLabel(const std::string& label, const std::string& verb) {
    std::string out;
    for (size_t i = 0; i < label.size();) {
        const size_t len = Utf8SequenceLength(label, i);
        const auto u = static_cast<unsigned char>(label[i]);
        if (len == 0)
            out += '?';
        else if (u < 0x20 || u == 0x7F)
            out += ' ';
        else
            out.append(label, i, len);
        i += len ? len : 1;
    }
    return out.find_first_not_of(' ') == std::string::npos ? verb : out;
}

std::string Replace(const std::string& s, char from, const std::string& to) {
    std::string out;
    for (const char c : s) {
        if (c == from)
            out += to;
        else
            out += c;
    }
    return out;
}

// A literal percent sign in texts where '%' starts a field code.
std::string EscapePercent(const std::string& s) {
    return Replace(s, '%', "%%");
}

// POSIX shell quoting, also read by GLib's argument parser: everything between single quotes is
// literal; a single quote itself is closed, escaped and reopened.
std::string ShellQuote(const std::string& s) {
    return "'" + Replace(s, '\'', "'\\''") + "'";
}

// Quoting of one argument of a desktop entry's Exec key: the whole argument between double
// quotes, with '"', '`', '$' and '\' escaped by a backslash.
std::string DesktopQuote(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The escapes of a desktop entry's string values, applied on top of the Exec quoting.
std::string KeyFileEscape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case ' ':
                out += (i == 0) ? "\\s" : " ";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// XML element text: markup characters as entities, and line breaks and tabs as character
// references so that no parser normalises them away.
std::string XmlEscape(const std::string& s) {
    std::string out;
    for (const char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\t':
                out += "&#9;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Joins the command's arguments, each literal one quoted by `quote` and each selected-file one
// replaced by `fileCode`.
std::string JoinCommand(const std::vector<TShellVerbArgument>& command, const std::string& fileCode,
                        const std::function<std::string(const std::string&)>& quote) {
    std::string out;
    for (const auto& arg : command) {
        if (!out.empty())
            out += ' ';
        out += arg.IsSelectedFile ? fileCode : quote(arg.Text);
    }
    return out;
}

bool CommandFitsTextFormat(const TShellVerbAction& a) {
    for (const auto& arg : a.Command)
        if (!arg.IsSelectedFile && !FitsTextFormat(arg.Text))
            return false;
    return true;
}

// Identifier of a desktop action: letters, digits and '-'.
std::string DesktopActionId(const std::string& verb) {
    std::string id;
    for (const char c : verb)
        id += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '-';
    return id;
}

// ---------------------------------------------------------------------------------------------
// The five formats.

// The lines of a file, each ended by a line break.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// Desktop-entry formats: every literal argument quoted, %f for the file.
std::string DesktopExec(const TShellVerbAction& a) {
    return JoinCommand(a.Command, "%f", [](const std::string& t) { return DesktopQuote(EscapePercent(t)); });
}

std::string DolphinContent(const TShellVerbAction& a, const std::string& label) {
    const std::string id = DesktopActionId(a.Verb);
    return Lines({"[Desktop Entry]", "Type=Service", "MimeType=all/allfiles;", "Actions=" + id + ";",
                  "X-KDE-ServiceTypes=KonqPopupMenu/Plugin", "X-KDE-Priority=TopLevel", MarkerLine(a.Verb), "",
                  "[Desktop Action " + id + "]", "Name=" + KeyFileEscape(label),
                  "Exec=" + KeyFileEscape(DesktopExec(a))});
}

// The file-manager actions format; '%' starts a parameter in its labels too.
std::string ActionsContent(const TShellVerbAction& a, const std::string& label) {
    const std::string text = KeyFileEscape(EscapePercent(label));
    return Lines({"[Desktop Entry]", "Type=Action", "Name=" + text, "Tooltip=" + text, "Profiles=default;",
                  MarkerLine(a.Verb), "", "[X-Action-Profile default]", "MimeTypes=all/allfiles;",
                  "Exec=" + KeyFileEscape(DesktopExec(a))});
}

// Nemo replaces its field codes in the text and splits the result like a shell (without running
// one). %F is the selection's path list, a single path with Selection=s, quoted by Nemo itself.
std::string NemoContent(const TShellVerbAction& a, const std::string& label) {
    const std::string text = KeyFileEscape(EscapePercent(label));
    const std::string exec =
        JoinCommand(a.Command, "%F", [](const std::string& t) { return ShellQuote(EscapePercent(t)); });
    return Lines({"[Nemo Action]", "Name=" + text, "Comment=" + text, "Exec=" + KeyFileEscape(exec), "Selection=s",
                  "Extensions=nodirs;", MarkerLine(a.Verb)});
}

// Nautilus passes the selected files as arguments (relative to the current folder, which it
// makes the script's working folder); the program is started once per file, like the verb.
std::string NautilusContent(const TShellVerbAction& a) {
    return Lines({"#!/bin/sh", "# " + MarkerLine(a.Verb),
                  "# Starts the program once for each selected file; folders are skipped.", "for f do",
                  "    [ -d \"$f\" ] && continue", "    case $f in", "        /*) ;;", "        *) f=$PWD/$f ;;",
                  "    esac", "    " + JoinCommand(a.Command, "\"$f\"", ShellQuote) + " &", "done", "wait"});
}

std::string NautilusFileName(const std::string& label) {
    std::string name = Replace(label, '/', "-");
    for (char& c : name) {
        if (c != '.')
            break;
        c = '_';  // a leading dot would hide the script
    }
    return name;
}

// Thunar replaces %f by the shell-quoted path of the file and splits the result like a shell.
std::string ThunarActionXml(const TShellVerbAction& a, const std::string& label) {
    const std::string command =
        JoinCommand(a.Command, "%f", [](const std::string& t) { return ShellQuote(EscapePercent(t)); });
    return Lines(
        {"<action>", "\t<name>" + XmlEscape(label) + "</name>", "\t<unique-id>" + ThunarId(a.Verb) + "</unique-id>",
         "\t<command>" + XmlEscape(command) + "</command>", "\t<description>" + XmlEscape(label) + "</description>",
         "\t<patterns>*</patterns>", "\t<audio-files/>", "\t<image-files/>", "\t<other-files/>", "\t<text-files/>",
         "\t<video-files/>", "</action>"});
}

// ---------------------------------------------------------------------------------------------
// Files.

std::string Reason(int err) {
    return std::strerror(err);
}

bool ReadWhole(const fs::path& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    content = buffer.str();
    return !in.bad();
}

bool Exists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Whether the file at `path` carries `markerLine` as one of its lines.
bool IsOurs(const fs::path& path, const std::string& markerLine) {
    std::string content;
    if (!ReadWhole(path, content))
        return false;
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line))
        if (line == markerLine)
            return true;
    return false;
}

// Writes through a temporary file in the same (existing) folder and renames it over the target,
// so the target is never seen half-written.
void WriteAtomically(const fs::path& path, const std::string& content, mode_t mode) {
    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw EShellActionError("cannot write in " + path.parent_path().string() + ": " + Reason(errno));
    size_t done = 0;
    int err = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (err == 0 && ::fchmod(fd, mode) != 0)
        err = errno;
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        throw EShellActionError("cannot write " + path.string() + ": " + Reason(err));
    }
}

// The folders recorded by our files (of any verb) in a folder: a new file there takes them over,
// so that they go with the last of those files.
std::vector<fs::path> FoldersRecordedBeside(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        std::string content;
        if (!it->is_regular_file(typeEc) || !ReadWhole(it->path(), content))
            continue;
        const bool ours = content.find(std::string("\n") + kMarkerKey) != std::string::npos ||
                          content.find(std::string("\n# ") + kMarkerKey) != std::string::npos;
        if (ours)
            for (const fs::path& f : RecordedFolders(content))
                found.push_back(f);
    }
    return found;
}

// Writes a file of ours, refusing to replace a file that is someone else's. The folders made for
// it are recorded in it, in comment lines (every format written this way takes "#" comments).
// Returns whether the file is new.
bool WriteOurFile(const fs::path& path, const std::string& content, mode_t mode, const std::string& markerLine) {
    const bool exists = Exists(path);
    if (exists && !IsOurs(path, markerLine))
        throw EShellActionError(path.string() + " exists and was not written by Lockvane; it was left as it is");
    std::vector<fs::path> folders = FoldersRecordedBeside(path.parent_path());
    for (const fs::path& f : CreateFoldersFor(path))
        folders.push_back(f);
    WriteAtomically(path, content + FolderRecordLines(folders, "# ", ""), mode);
    return !exists;
}

// Removes a file of ours; adds the folders it recorded to `folders`.
bool RemoveOurFile(const fs::path& path, const std::string& markerLine, std::vector<fs::path>& folders) {
    std::string content;
    if (!Exists(path) || !IsOurs(path, markerLine) || !ReadWhole(path, content))
        return false;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw EShellActionError("cannot remove " + path.string() + ": " + Reason(errno));
    for (const fs::path& f : RecordedFolders(content))
        folders.push_back(f);
    return true;
}

// The verb's Nautilus scripts (normally one; its name is the menu text, so it is found by its
// marker).
std::vector<fs::path> OurNautilusScripts(const std::string& verb) {
    std::vector<fs::path> found;
    std::error_code ec;
    const std::string marker = "# " + MarkerLine(verb);
    for (fs::directory_iterator it(NautilusDir(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_regular_file(typeEc) && IsOurs(it->path(), marker))
            found.push_back(it->path());
    }
    return found;
}

// ---------------------------------------------------------------------------------------------
// Thunar keeps all custom actions in one XML file: ours are merged in and taken out again
// without touching the rest of the text.

struct TUcaLayout {
    size_t RootEnd = 0;                           // offset of the closing </actions> tag
    std::vector<std::pair<size_t, size_t>> Ours;  // [begin, end) of each action of ours
};

// Scans the file's structure: a root <actions> element whose <action> children are located, and
// whose <unique-id> texts are compared with `id`. False if the text is not such a document.
bool ScanUca(const std::string& x, const std::string& id, TUcaLayout& layout) {
    layout = TUcaLayout{};
    std::vector<std::string> open;
    bool rootSeen = false, rootClosed = false;
    size_t actionBegin = 0;
    bool actionIsOurs = false;
    size_t i = 0;
    auto skipPast = [&](const char* terminator) {
        const size_t at = x.find(terminator, i);
        if (at == std::string::npos)
            return false;
        i = at + std::strlen(terminator);
        return true;
    };
    while (i < x.size()) {
        if (x[i] != '<') {
            if (open.empty() && !std::isspace(static_cast<unsigned char>(x[i])))
                return false;  // text outside the root
            ++i;
            continue;
        }
        if (x.compare(i, 4, "<!--") == 0) {
            if (!skipPast("-->"))
                return false;
        } else if (x.compare(i, 9, "<![CDATA[") == 0) {
            if (open.empty() || !skipPast("]]>"))
                return false;
        } else if (x.compare(i, 2, "<?") == 0) {
            if (!skipPast("?>"))
                return false;
        } else if (x.compare(i, 2, "<!") == 0) {
            if (rootSeen)
                return false;
            const size_t close = x.find('>', i);
            if (close == std::string::npos || x.substr(i, close - i).find('[') != std::string::npos)
                return false;  // a document type with an internal subset is not something Thunar writes
            i = close + 1;
        } else {
            const size_t tagStart = i;
            const bool closing = x.compare(i, 2, "</") == 0;
            size_t j = i + (closing ? 2 : 1);
            const size_t nameStart = j;
            while (j < x.size() && !std::isspace(static_cast<unsigned char>(x[j])) && x[j] != '>' && x[j] != '/')
                ++j;
            const std::string name = x.substr(nameStart, j - nameStart);
            if (name.empty())
                return false;
            char quote = 0;
            while (j < x.size() && (quote || x[j] != '>')) {
                if (quote && x[j] == quote)
                    quote = 0;
                else if (!quote && (x[j] == '"' || x[j] == '\''))
                    quote = x[j];
                ++j;
            }
            if (j >= x.size())
                return false;
            const bool selfClosing = !closing && x[j - 1] == '/';
            i = j + 1;
            if (closing) {
                if (open.empty() || open.back() != name)
                    return false;
                open.pop_back();
                if (open.empty()) {
                    layout.RootEnd = tagStart;
                    rootClosed = true;
                } else if (open.size() == 1 && name == "action" && actionIsOurs) {
                    layout.Ours.emplace_back(actionBegin, i);
                }
                continue;
            }
            if (open.empty()) {
                if (rootSeen || name != "actions" || selfClosing)
                    return false;
                rootSeen = true;
            }
            if (open.size() == 1 && name == "action") {
                actionBegin = tagStart;
                actionIsOurs = false;
            }
            if (open.size() == 2 && open.back() == "action" && name == "unique-id" && !selfClosing) {
                const size_t textEnd = x.find('<', i);
                if (textEnd == std::string::npos)
                    return false;
                if (x.substr(i, textEnd - i) == id)
                    actionIsOurs = true;
            }
            if (!selfClosing)
                open.push_back(name);
        }
    }
    return rootSeen && rootClosed && open.empty();
}

// Cuts out each action of ours together with the line break that follows it.
std::string WithoutOurActions(std::string x, const TUcaLayout& layout) {
    for (auto it = layout.Ours.rbegin(); it != layout.Ours.rend(); ++it) {
        size_t end = it->second;
        if (end < x.size() && x[end] == '\n')
            ++end;
        x.erase(it->first, end - it->first);
    }
    return x;
}

const char* const kThunarCreatedComment =
    "<!-- Created by lockvane /register; lockvane /unregister removes it again with its actions. -->\n";
const char* const kThunarSkeleton = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";

// The file as Lockvane creates it when the user has none: Thunar's system-wide actions (which it
// shows while the user has no file of their own, and would stop showing once one exists) or an
// empty list, marked as created by us.
std::string ThunarSeed() {
    std::string base = kThunarSkeleton;
    TUcaLayout layout;
    for (const fs::path& dir : ConfigDirs()) {
        std::string system;
        if (ReadWhole(dir / "Thunar/uca.xml", system)) {
            if (ScanUca(system, "", layout))
                base = system;
            break;
        }
    }
    ScanUca(base, "", layout);
    base.insert(layout.RootEnd, kThunarCreatedComment);
    return base;
}

// The file to rewrite: a symbolic link (a dotfiles manager's) is followed, not replaced.
fs::path ThunarTarget() {
    const fs::path path = ThunarFile();
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        const fs::path target = fs::canonical(path, ec);
        if (!ec)
            return target;
    }
    return path;
}

// The verb's older actions cut out and the new one added at the end of the list.
std::optional<std::string> MergedUca(std::string content, const TShellVerbAction& a, const std::string& label) {
    TUcaLayout layout;
    if (!ScanUca(content, ThunarId(a.Verb), layout))
        return std::nullopt;
    content = WithoutOurActions(content, layout);
    ScanUca(content, ThunarId(a.Verb), layout);
    content.insert(layout.RootEnd, ThunarActionXml(a, label));
    return content;
}

mode_t ModeOr(const fs::path& path, mode_t fallback) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : fallback;
}

// Returns whether the action is new.
bool InstallThunar(const TShellVerbAction& a, const std::string& label) {
    const fs::path path = ThunarTarget();
    std::string content;
    if (Exists(path)) {
        if (!ReadWhole(path, content))
            throw EShellActionError("cannot read " + path.string() + ": " + Reason(errno));
    } else {
        // The folders made for the file are recorded beside the note that we created it.
        content = ThunarSeed();
        const std::string note = kThunarCreatedComment;
        content.insert(content.find(note) + note.size(), FolderRecordLines(CreateFoldersFor(path), "<!-- ", " -->"));
    }
    TUcaLayout layout;
    const bool isNew = ScanUca(content, ThunarId(a.Verb), layout) && layout.Ours.empty();
    const std::optional<std::string> merged = MergedUca(content, a, label);
    if (!merged)
        throw EShellActionError(path.string() + " is not a list of Thunar actions; it was left as it is");
    WriteAtomically(path, *merged, ModeOr(path, 0644));
    return isNew;
}

// Adds the folders made for the file to `folders` when the file goes.
bool RemoveThunar(const std::string& verb, std::vector<fs::path>& folders) {
    const fs::path path = ThunarTarget();
    std::string content;
    if (!Exists(path) || !ReadWhole(path, content))
        return false;
    TUcaLayout layout;
    if (!ScanUca(content, ThunarId(verb), layout) || layout.Ours.empty())
        return false;
    content = WithoutOurActions(content, layout);
    if (WithoutFolderRecords(content) == ThunarSeed()) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            throw EShellActionError("cannot remove " + path.string() + ": " + Reason(errno));
        for (const fs::path& f : RecordedFolders(content))
            folders.push_back(f);
    } else {
        WriteAtomically(path, content, ModeOr(path, 0644));
    }
    return true;
}

bool ThunarHas(const std::string& verb) {
    std::string content;
    TUcaLayout layout;
    return ReadWhole(ThunarTarget(), content) && ScanUca(content, ThunarId(verb), layout) && !layout.Ours.empty();
}

thread_local TActionLog* tCurrentLog = nullptr;

// Runs each file manager's step, collecting failures so that one file manager's trouble does not
// stop the others; every step goes to the current log when the run is finished.
class TSteps {
public:
    TSteps(bool install, const std::string& verb) : fInstall(install), fVerb(verb) {}

    // `place` names where the file manager's action lives; `step` returns whether it changed
    // something. Either may fail (without a home folder, for one).
    template <typename P, typename F>
    void Run(TFileManager manager, P&& place, F&& step) {
        TActionStep s;
        s.Manager = manager;
        s.Verb = fVerb;
        s.Install = fInstall;
        try {
            s.Place = place().string();
            s.Changed = step();
        } catch (const std::exception& e) {
            s.Error = e.what();
        }
        fSteps.push_back(std::move(s));
    }

    // Removes the folders the removed files recorded, as far as they are empty now, and notes
    // each one in the step of the file manager whose files recorded it.
    void RemoveRecordedFolders(const std::vector<std::pair<TFileManager, std::vector<fs::path>>>& recorded) {
        std::vector<fs::path> all;
        for (const auto& [manager, folders] : recorded)
            all.insert(all.end(), folders.begin(), folders.end());
        for (const fs::path& removed : RemoveEmptyFolders(all)) {
            for (const auto& [manager, folders] : recorded) {
                if (std::find(folders.begin(), folders.end(), removed) == folders.end())
                    continue;
                for (TActionStep& s : fSteps)
                    if (s.Manager == manager)
                        s.RemovedFolders.push_back(removed.string());
                break;
            }
        }
    }

    void Finish() const {
        std::string message;
        for (const TActionStep& s : fSteps) {
            if (tCurrentLog)
                tCurrentLog->Add(s);
            if (!s.Error.empty())
                message += (message.empty() ? "" : "; ") + s.Error;
        }
        if (!message.empty())
            throw EShellActionError(message);
    }

private:
    bool fInstall;
    std::string fVerb;
    std::vector<TActionStep> fSteps;
};

}  // namespace

TActionLog::TActionLog() : fOuter(tCurrentLog) {
    tCurrentLog = this;
}

TActionLog::~TActionLog() {
    tCurrentLog = fOuter;
}

std::string FileManagerName(TFileManager Manager) {
    switch (Manager) {
        case TFileManager::Dolphin:
            return "Dolphin";
        case TFileManager::Nautilus:
            return "Files (Nautilus)";
        case TFileManager::Nemo:
            return "Nemo";
        case TFileManager::Thunar:
            return "Thunar";
        case TFileManager::FileManagerActions:
            return "PCManFM-Qt, PCManFM and Caja";
    }
    return "?";
}

std::optional<std::string> MergeThunarAction(const std::string& UcaText, const TShellVerbAction& Action) {
    return MergedUca(UcaText, Action, CleanLabel(Action.Label, Action.Verb));
}

bool IsValidVerbName(const std::string& Verb) {
    if (Verb.empty() || Verb[0] == '.')
        return false;
    for (const char c : Verb)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

void InstallFileManagerActions(const TShellVerbAction& Action) {
    if (!IsValidVerbName(Action.Verb))
        throw EShellActionError("invalid verb name '" + Action.Verb + "'");
    const std::string label = CleanLabel(Action.Label, Action.Verb);
    const std::string marker = MarkerLine(Action.Verb);
    const bool textOk = CommandFitsTextFormat(Action);
    const std::string unfit = "the command holds characters that cannot be written in ";
    std::vector<fs::path> unused;
    TSteps steps(true, Action.Verb);

    // One file in a text format. A command the format cannot hold removes any older action instead.
    auto textFile = [&](TFileManager manager, fs::path (*file)(const std::string&),
                        std::string (*content)(const TShellVerbAction&, const std::string&), mode_t mode,
                        const char* format) {
        steps.Run(
            manager, [&] { return file(Action.Verb).parent_path(); },
            [&] {
                if (!textOk) {
                    RemoveOurFile(file(Action.Verb), marker, unused);
                    throw EShellActionError(unfit + format);
                }
                return WriteOurFile(file(Action.Verb), content(Action, label), mode, marker);
            });
    };
    textFile(TFileManager::Dolphin, DolphinFile, DolphinContent, 0755, "a Dolphin service menu");
    textFile(TFileManager::FileManagerActions, ActionsFile, ActionsContent, 0644, "a file-manager action");
    textFile(TFileManager::Nemo, NemoFile, NemoContent, 0644, "a Nemo action");
    steps.Run(TFileManager::Nautilus, NautilusDir, [&] {
        // The script's name is the menu text: a script of ours under another name is replaced.
        const fs::path path = NautilusDir() / NautilusFileName(label);
        bool renamed = false;
        for (const fs::path& old : OurNautilusScripts(Action.Verb))
            if (old != path)
                renamed |= RemoveOurFile(old, "# " + marker, unused);
        return WriteOurFile(path, NautilusContent(Action), 0755, "# " + marker) && !renamed;
    });
    steps.Run(TFileManager::Thunar, ThunarTarget, [&] {
        if (!textOk) {
            RemoveThunar(Action.Verb, unused);
            throw EShellActionError(unfit + "a Thunar action");
        }
        return InstallThunar(Action, label);
    });
    steps.Finish();
}

bool RemoveFileManagerActions(const std::string& Verb) {
    if (!IsValidVerbName(Verb))
        return false;
    const std::string marker = MarkerLine(Verb);
    bool removed = false;
    TSteps steps(false, Verb);
    std::vector<std::pair<TFileManager, std::vector<fs::path>>> recorded;
    auto run = [&](TFileManager manager, auto&& place, auto&& remove) {
        recorded.emplace_back(manager, std::vector<fs::path>());
        steps.Run(manager, place, [&] {
            const bool done = remove(recorded.back().second);
            removed |= done;
            return done;
        });
    };
    run(
        TFileManager::Dolphin, [&] { return DolphinFile(Verb).parent_path(); },
        [&](std::vector<fs::path>& folders) { return RemoveOurFile(DolphinFile(Verb), marker, folders); });
    run(
        TFileManager::FileManagerActions, [&] { return ActionsFile(Verb).parent_path(); },
        [&](std::vector<fs::path>& folders) { return RemoveOurFile(ActionsFile(Verb), marker, folders); });
    run(
        TFileManager::Nemo, [&] { return NemoFile(Verb).parent_path(); },
        [&](std::vector<fs::path>& folders) { return RemoveOurFile(NemoFile(Verb), marker, folders); });
    run(TFileManager::Nautilus, NautilusDir, [&](std::vector<fs::path>& folders) {
        bool any = false;
        for (const fs::path& path : OurNautilusScripts(Verb))
            any |= RemoveOurFile(path, "# " + marker, folders);
        return any;
    });
    run(TFileManager::Thunar, ThunarTarget,
        [&](std::vector<fs::path>& folders) { return RemoveThunar(Verb, folders); });
    steps.RemoveRecordedFolders(recorded);
    steps.Finish();
    return removed;
}

std::vector<TActionFile> SystemWideActionFiles(const TShellVerbAction& Action) {
    if (!IsValidVerbName(Action.Verb))
        throw EShellActionError("invalid verb name '" + Action.Verb + "'");
    if (!CommandFitsTextFormat(Action))
        throw EShellActionError("the command holds characters that cannot be written in an action file");
    const std::string label = CleanLabel(Action.Label, Action.Verb);
    return {{DolphinRelative(Action.Verb).string(), DolphinContent(Action, label)},
            {NemoRelative(Action.Verb).string(), NemoContent(Action, label)},
            {ActionsRelative(Action.Verb).string(), ActionsContent(Action, label)}};
}

bool FileManagerActionsExist(const std::string& Verb) {
    if (!IsValidVerbName(Verb))
        return false;
    const std::string marker = MarkerLine(Verb);
    try {
        return IsOurs(DolphinFile(Verb), marker) || IsOurs(ActionsFile(Verb), marker) ||
               IsOurs(NemoFile(Verb), marker) || !OurNautilusScripts(Verb).empty() || ThunarHas(Verb);
    } catch (const EShellActionError&) {
        return false;  // no home folder: nothing can be there
    }
}
