// SPDX-License-Identifier: GPL-3.0-or-later
// Nautilus runs the executable scripts below nautilus/scripts, named by their menu text, so the
// verb's script is found by the marker in its comment line.
#include "platform/shell/ActionFiles.h"
#include "platform/shell/ActionTarget.h"
#include "platform/shell/ActionText.h"

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path NautilusDir() {
    return DataHome() / "nautilus/scripts";
}

std::string ScriptMarker(const std::string& verb) {
    return "# " + MarkerLine(verb);
}

// The extension for all users, below a system data folder; it carries a marker line per verb.
const char* const kExtensionPath = "nautilus-python/extensions/lockvane.py";
std::string ExtensionMarker(const std::string& verb) {
    return "# " + MarkerLine(verb);
}

// Nautilus passes the selected files as arguments (relative to the current folder, which it
// makes the script's working folder); the program is started once with all of them, made
// absolute, in the place of the file in the command.
std::string NautilusContent(const TShellVerbAction& a) {
    return Lines({"#!/bin/sh", ScriptMarker(a.Verb), "# Starts the program once with every selected file and folder.",
                  "for f do", "    shift", "    case $f in", "        /*) ;;", "        *) f=$PWD/$f ;;", "    esac",
                  "    set -- \"$@\" \"$f\"", "done", "exec " + JoinCommand(a.Command, "\"$@\"", ShellQuote)});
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

    // With the extension for all users and its loader installed, a script would put the verb a
    // second time, under Scripts.
    fs::path CoveredBy(const TShellVerbAction& Action) const override {
        if (!NautilusPythonInstalled())
            return {};
        for (const fs::path& dir : DataDirs()) {
            const fs::path file = dir / kExtensionPath;
            if (IsOurs(file, ExtensionMarker(Action.Verb)))
                return file;
        }
        return {};
    }
};

bool LoaderInstalled() {
    std::error_code ec;
    for (const char* lib : {"/usr/lib", "/usr/lib64", "/usr/local/lib"}) {
        for (fs::directory_iterator it(lib, ec), end; !ec && it != end; it.increment(ec)) {
            for (const char* api : {"nautilus/extensions-4", "nautilus/extensions-3.0"}) {
                std::error_code e2;
                if (fs::exists(it->path() / api / "libnautilus-python.so", e2) ||
                    fs::exists(fs::path(lib) / api / "libnautilus-python.so", e2))
                    return true;
            }
        }
    }
    return false;
}

bool (*gNautilusPythonProbe)() = LoaderInstalled;

// A Python text literal that holds Text exactly (Text is UTF-8).
std::string PythonString(const std::string& Text) {
    std::string out = "'";
    for (const char c : Text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'')
            out += std::string("\\") + c;
        else if (u < 0x20 || u == 0x7F) {
            static const char hex[] = "0123456789abcdef";
            out += std::string("\\x") + hex[u >> 4] + hex[u & 15];
        } else
            out += c;
    }
    return out + "'";
}

}  // namespace

bool NautilusPythonInstalled() {
    return gNautilusPythonProbe();
}

void SetNautilusPythonProbeForTests(bool (*Probe)()) {
    gNautilusPythonProbe = Probe ? Probe : LoaderInstalled;
}

TActionFile NautilusExtensionFile(const std::vector<TShellVerbAction>& Actions) {
    std::string verbs;
    std::string markers;
    for (const TShellVerbAction& a : Actions) {
        if (!IsValidVerbName(a.Verb))
            throw EShellActionError("invalid verb name '" + a.Verb + "'");
        if (!CommandFitsTextFormat(a))
            throw EShellActionError("the command holds characters that cannot be written in a Nautilus extension");
        std::string command;
        for (const TShellVerbArgument& arg : a.Command)
            command += (command.empty() ? "" : ", ") + (arg.IsSelectedFile ? std::string("None") : PythonString(arg.Text));
        verbs += "    (" + PythonString(a.Verb) + ", " + PythonString(CleanLabel(a.Label, a.Verb)) + ", " +
                 PythonString(a.Icon) + ", [" + command + "]),\n";
        markers += ExtensionMarker(a.Verb) + "\n";
    }
    std::string text =
        "# GNOME Files (Nautilus): Lockvane's verbs at the top of the menu of local files and folders.\n"
        "# Loaded by python3-nautilus. The selection goes to one start of the program, which hands it to\n"
        "# a window that is open already.\n" +
        markers +
        "from gi.repository import GLib, GObject, Nautilus\n"
        "\n"
        "# Key name, menu text, icon, and the command: None stands for the selected files.\n"
        "VERBS = [\n" +
        verbs +
        "]\n"
        "\n"
        "\n"
        "def _local_paths(files):\n"
        "    paths = []\n"
        "    for f in files:\n"
        "        if f.get_uri_scheme() != 'file':\n"
        "            return []\n"
        "        location = f.get_location()\n"
        "        path = location.get_path() if location is not None else None\n"
        "        if not path:\n"
        "            return []\n"
        "        paths.append(path)\n"
        "    return paths\n"
        "\n"
        "\n"
        "def _run(_item, command, paths):\n"
        "    argv = []\n"
        "    for arg in command:\n"
        "        if arg is None:\n"
        "            argv.extend(paths)\n"
        "        else:\n"
        "            argv.append(arg)\n"
        "    GLib.spawn_async(argv, flags=GLib.SpawnFlags.DEFAULT)\n"
        "\n"
        "\n"
        "class LockvaneMenuProvider(GObject.GObject, Nautilus.MenuProvider):\n"
        "    # Nautilus 43 and later call get_file_items(files); older ones (window, files).\n"
        "    def get_file_items(self, *args):\n"
        "        paths = _local_paths(args[-1])\n"
        "        if not paths:\n"
        "            return []\n"
        "        items = []\n"
        "        for verb, label, icon, command in VERBS:\n"
        "            item = Nautilus.MenuItem(name='Lockvane::' + verb, label=label, tip=label, icon=icon)\n"
        "            item.connect('activate', _run, command, paths)\n"
        "            items.append(item)\n"
        "        return items\n";
    return {kExtensionPath, text};
}


const TActionTarget& NautilusScripts() {
    static const TNautilusScripts target;
    return target;
}
