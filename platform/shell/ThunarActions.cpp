// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/ThunarActions.h"

#include <unistd.h>

#include <cerrno>

#include "platform/shell/ActionFailures.h"
#include "platform/shell/ActionFiles.h"
#include "platform/shell/ActionFolders.h"
#include "platform/shell/ActionTarget.h"
#include "platform/shell/ActionText.h"
#include "platform/shell/UcaXml.h"

namespace fs = std::filesystem;

namespace {

fs::path ThunarFile() {
    return ConfigHome() / "Thunar/uca.xml";
}

// The marker of our actions: Thunar's own unique-id of an action.
std::string ThunarId(const std::string& verb) {
    return "lockvane-shell-verb-" + verb;
}

// Thunar replaces %F by the shell-quoted paths of the selection and splits the result like a
// shell; the action is offered for files of every kind and for folders.
std::string ThunarActionXml(const TShellVerbAction& a, const std::string& label) {
    const std::string command = JoinCommand(a.Command, "%F", ShellQuoteFieldText);
    return Lines({"<action>", "\t<icon>" + XmlEscape(a.Icon) + "</icon>", "\t<name>" + XmlEscape(label) + "</name>",
                  "\t<unique-id>" + ThunarId(a.Verb) + "</unique-id>", "\t<command>" + XmlEscape(command) + "</command>",
                  "\t<description>" + XmlEscape(label) + "</description>", "\t<patterns>*</patterns>",
                  "\t<directories/>", "\t<audio-files/>", "\t<image-files/>", "\t<other-files/>", "\t<text-files/>",
                  "\t<video-files/>", "</action>"});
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

class TThunarActions : public TActionTarget {
public:
    TFileManager Manager() const override { return TFileManager::Thunar; }
    const char* TextFormatName() const override { return "a Thunar action"; }
    fs::path Place(const std::string&) const override { return ThunarTarget(); }
    bool Install(const TShellVerbAction& Action, const std::string& Label) const override {
        return InstallThunar(Action, Label);
    }
    bool Remove(const std::string& Verb, std::vector<fs::path>& Folders) const override {
        return RemoveThunar(Verb, Folders);
    }
    bool Has(const std::string& Verb) const override { return ThunarHas(Verb); }
};

}  // namespace

const TActionTarget& ThunarActions() {
    static const TThunarActions target;
    return target;
}

TActionFile ThunarSendToFile(const TShellVerbAction& Action) {
    if (!IsValidVerbName(Action.Verb))
        throw EShellActionError("invalid verb name '" + Action.Verb + "'");
    if (!CommandFitsTextFormat(Action))
        throw EShellActionError("the command holds characters that cannot be written in a Thunar Send To entry");
    const std::string label = KeyFileEscape(CleanLabel(Action.Label, Action.Verb));
    return {"Thunar/sendto/lockvane-" + Action.Verb + ".desktop",
            Lines({"[Desktop Entry]", "Type=Application", "Version=1.0", "Name=" + label,
                   "Icon=" + KeyFileEscape(Action.Icon), "Exec=" + KeyFileEscape(DesktopExec(Action)),
                   MarkerLine(Action.Verb)})};
}

std::optional<std::string> MergeThunarAction(const std::string& UcaText, const TShellVerbAction& Action) {
    return MergedUca(UcaText, Action, CleanLabel(Action.Label, Action.Verb));
}
