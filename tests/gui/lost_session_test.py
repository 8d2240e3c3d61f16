#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The window's job when the session goes away under it: Ctrl-C in the terminal that started it
(SIGINT) and the X server ending (a crashed or closed display). In both cases the job's temporary
must go and nothing be left under the output's name, as on SIGTERM and SIGHUP.

For each case this starts an X server of its own (so that it can kill it) with a window manager,
runs the real program with a large file to encrypt, types the passphrase twice and Enter through
the X server's test extension, the way a user's keyboard would, waits for the job's temporary to
appear, then sends SIGINT or kills the X server, and checks what is left in the folder.

Usage: lost_session_test.py PATH_TO_LOCKVANE WINDOW_MANAGER XVFB
"""

import ctypes
import ctypes.util
import os
import signal
import subprocess
import sys
import tempfile
import time

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def wait_for(predicate, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = predicate()
        if result:
            return result
        time.sleep(0.02)
    return None


class Keyboard:
    """Key presses through XTest, as the X server receives them from a keyboard."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise SystemExit("FAIL: cannot open display " + display)

    def press(self, keysym):
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XSync(self.display, 0)
        time.sleep(0.05)

    def type(self, text):
        for c in text:
            self.press(ord(c))  # lower-case letters and digits: keysym = code point


TAB, RETURN = 0xFF09, 0xFF0D
PASSPHRASE = "tq8vlz2mw9px4kr7"


def start_display():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise SystemExit("FAIL: the X server did not start")
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def leftovers(folder):
    return sorted(name for name in os.listdir(folder) if ".lockvane-partial." in name)


def run_case(program, window_manager, server_program, work, case):
    folder = os.path.join(work, case)
    os.mkdir(folder)
    plain = os.path.join(folder, "archive.bin")
    # Long enough that the job is still running when the session goes (3DES, the default).
    with open(plain, "wb") as f:
        f.truncate(400 * 1024 * 1024)
    target = os.path.join(folder, "archive_Encrypted.bin")

    server, display = start_display()
    runtime = os.path.join(folder, "runtime")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=folder, XDG_RUNTIME_DIR=runtime,
               XDG_CONFIG_HOME=os.path.join(folder, "config"), XDG_DATA_HOME=os.path.join(folder, "data"))
    env.pop("WAYLAND_DISPLAY", None)
    wm = subprocess.Popen([window_manager], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    proc = None
    try:
        time.sleep(1)
        painted, notify = os.pipe()
        env["LOCKVANE_NOTIFY_FIRST_PAINT_FD"] = str(notify)
        proc = subprocess.Popen([program, plain], env=env, stderr=subprocess.PIPE, pass_fds=[notify])
        os.close(notify)
        # Once the window has painted itself, the window manager gives it the keyboard, on the
        # input box.
        check(os.read(painted, 64).startswith(b"painted"), "%s: the window was shown" % case)
        os.close(painted)
        time.sleep(0.5)
        keys = Keyboard(display)
        for _ in range(4):  # input, output, cipher, hash: then the passphrase box
            keys.press(TAB)
        # Strong enough that encrypting asks nothing.
        keys.type(PASSPHRASE)
        keys.press(TAB)
        keys.type(PASSPHRASE)
        keys.press(RETURN)  # runs Encrypt: the passphrase is confirmed
        if not wait_for(lambda: leftovers(folder), timeout=20):
            check(False, "%s: the job started (a temporary appeared)" % case)
            return
        time.sleep(0.3)
        if case == "sigint":
            proc.send_signal(signal.SIGINT)
        else:
            server.kill()
        try:
            proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            check(False, "%s: the program ended" % case)
            return
        print("%s: the program ended with status %d" % (case, proc.returncode))
        check(leftovers(folder) == [], "%s: no temporary is left (%s)" % (case, leftovers(folder)))
        check(not os.path.exists(target), "%s: no output is left under the target's name" % case)
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        wm.kill()
        wm.wait()
        if server.poll() is None:
            server.kill()
        server.wait()


def main():
    program, window_manager, server_program = sys.argv[1], sys.argv[2], sys.argv[3]
    os.environ["PATH"] = os.path.dirname(server_program) + os.pathsep + os.environ.get("PATH", "")
    with tempfile.TemporaryDirectory(prefix="lockvane-session-") as work:
        for case in ("sigint", "display"):
            run_case(program, window_manager, server_program, work, case)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
