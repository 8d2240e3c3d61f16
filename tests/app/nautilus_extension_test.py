# SPDX-License-Identifier: GPL-3.0-or-later
"""The GNOME Files extension as python3-nautilus loads it, against a stand-in of its API: the
verbs at the top of the menu of local files and folders, with their icons, and the selection
handed to one start of the program with every argument intact.

Usage: nautilus_extension_test.py LOCKVANE-SYSTEM-VERBS
"""
import os
import subprocess
import sys
import tempfile
import types

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what)


# The parts of gi.repository the extension uses.
spawned = []


class MenuProvider:
    pass


class MenuItem:
    def __init__(self, name, label, tip, icon):
        self.name, self.label, self.tip, self.icon = name, label, tip, icon
        self.handlers = []

    def connect(self, signal, handler, *data):
        self.handlers.append((signal, handler, data))

    def activate(self):
        for signal, handler, data in self.handlers:
            if signal == "activate":
                handler(self, *data)


class GObjectBase:
    pass


class SpawnFlags:
    DEFAULT = 0


repository = types.ModuleType("gi.repository")
repository.GObject = types.SimpleNamespace(GObject=GObjectBase)
repository.Nautilus = types.SimpleNamespace(MenuProvider=MenuProvider, MenuItem=MenuItem)
repository.GLib = types.SimpleNamespace(SpawnFlags=SpawnFlags,
                                        spawn_async=lambda argv, flags=0: spawned.append(list(argv)))
gi = types.ModuleType("gi")
gi.repository = repository
sys.modules["gi"] = gi
sys.modules["gi.repository"] = repository


class Location:
    def __init__(self, path):
        self.path = path

    def get_path(self):
        return self.path


class FileInfo:
    def __init__(self, path, scheme="file"):
        self.path, self.scheme = path, scheme

    def get_uri_scheme(self):
        return self.scheme

    def get_location(self):
        return Location(self.path if self.scheme == "file" else None)


def load(program, work):
    subprocess.run([sys.argv[1], program, work], check=True, stdout=subprocess.DEVNULL)
    path = os.path.join(work, "nautilus-python/extensions/lockvane.py")
    # Run the extension's source as a module of its own, as the file manager's loader does.
    module = types.ModuleType("lockvane_extension_%d" % len(spawned))
    module.__file__ = path
    with open(path, encoding="utf-8") as source:
        exec(compile(source.read(), path, "exec"), module.__dict__)
    providers = [v for v in vars(module).values() if isinstance(v, type) and issubclass(v, MenuProvider)]
    check(len(providers) == 1, "one menu provider (found %d)" % len(providers))
    return providers[0]()


def main():
    program = "/opt/it's \"a\" \\ $HOME `x`/lock vane"
    selection = ["/data/a b.txt", "/data/it's", "/data/100% \"q\"", "/data/a folder", "/data/-d"]
    with tempfile.TemporaryDirectory() as work:
        provider = load(program, work)
        # Nautilus 43 and later pass the files alone, older versions the window first.
        for args in (([FileInfo(p) for p in selection],), (object(), [FileInfo(p) for p in selection])):
            items = provider.get_file_items(*args)
            check([i.label for i in items] == ["Encrypt with Lockvane", "Decrypt with Lockvane"],
                  "both verbs at the top of the menu: %s" % [i.label for i in items])
            check([i.icon for i in items] == ["lockvane-encrypt", "lockvane-decrypt"],
                  "each verb with its icon: %s" % [i.icon for i in items])
            check(len({i.name for i in items}) == 2, "the items have names of their own")
            for item, direction in zip(items, ("/encrypt", "/decrypt")):
                spawned.clear()
                item.activate()
                check(spawned == [[program] + selection + [direction]],
                      "one start with the whole selection for %s: %s" % (direction, spawned))
        # Files that are not local are not for the program.
        check(provider.get_file_items([FileInfo("/data/a"), FileInfo(None, "sftp")]) == [],
              "nothing offered for a selection with a remote file")
        check(provider.get_file_items([]) == [], "nothing offered for an empty selection")
    if failures:
        sys.exit(1)
    print("ok")


main()
