// Nautilus runs the executable scripts below nautilus/scripts, named by their menu text, so the
// verb's script is found by the marker in its comment line.
#include "platform/shell/ActionFiles.h"
#include "platform/shell/ActionTarget.h"
#include "platform/shell/ActionText.h"

namespace fs = std::filesystem;

namespace {

fs::path NautilusDir() {
    return DataHome() / "nautilus/scripts";
}

std::string ScriptMarker(const std::string& verb) {
    return "# " + MarkerLine(verb);
}

// Nautilus passes the selected files as arguments (relative to the current folder, which it
// makes the script's working folder); the program is started once per file, like the verb.
std::string NautilusContent(const TShellVerbAction& a) {
    return Lines({"#!/bin/sh", ScriptMarker(a.Verb),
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

// The verb's scripts (normally one).
std::vector<fs::path> OurNautilusScripts(const std::string& verb) {
    std::vector<fs::path> found;
    std::error_code ec;
    const std::string marker = ScriptMarker(verb);
    for (fs::directory_iterator it(NautilusDir(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_regular_file(typeEc) && IsOurs(it->path(), marker))
            found.push_back(it->path());
    }
    return found;
}

// A script can hold any command, so there is no text format to check.
class TNautilusScripts : public TActionTarget {
public:
    TFileManager Manager() const override { return TFileManager::Nautilus; }
    const char* TextFormatName() const override { return nullptr; }
    fs::path Place(const std::string&) const override { return NautilusDir(); }

    bool Install(const TShellVerbAction& Action, const std::string& Label) const override {
        // The script's name is the menu text: a script of ours under another name is replaced.
        const fs::path path = NautilusDir() / NautilusFileName(Label);
        std::vector<fs::path> unused;
        bool renamed = false;
        for (const fs::path& old : OurNautilusScripts(Action.Verb))
            if (old != path)
                renamed |= RemoveOurFile(old, ScriptMarker(Action.Verb), unused);
        return WriteOurFile(path, NautilusContent(Action), 0755, ScriptMarker(Action.Verb)) && !renamed;
    }

    bool Remove(const std::string& Verb, std::vector<fs::path>& Folders) const override {
        bool any = false;
        for (const fs::path& path : OurNautilusScripts(Verb))
            any |= RemoveOurFile(path, ScriptMarker(Verb), Folders);
        return any;
    }

    bool Has(const std::string& Verb) const override { return !OurNautilusScripts(Verb).empty(); }
};

}  // namespace

const TActionTarget& NautilusScripts() {
    static const TNautilusScripts target;
    return target;
}
