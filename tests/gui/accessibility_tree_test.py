#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The window as a screen reader sees it, through the accessibility bus (AT-SPI).

Started on an X display with a session bus (xvfb-run and dbus-run-session), this starts a window
manager (which gives the keyboard back to the window when a message closes, as every desktop
does), runs the real program with a file to encrypt and checks, by reading the accessibility
tree and by typing keys the way a user does:
  - every control has a role, a name and a way to reach it from the keyboard: Tab reaches every
    field, button and link in order, and the buttons announce their access keys;
  - the progress bar reports its value: 100 while the outcome of a job is shown, 0 afterwards;
  - the outcome message can be read and closed from the keyboard, and Alt+Q quits.

Usage: accessibility_tree_test.py PATH_TO_LOCKVANE WINDOW_MANAGER
"""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def wait_for(predicate, what, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = predicate()
        if result:
            return result
        time.sleep(0.05)
    raise SystemExit("FAIL: timed out waiting for " + what)


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def has_state(node, state):
    return node.getState().contains(state)


def press(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


TAB, RETURN = 0xFF09, 0xFF0D
# Key codes of the X server's standard US keyboard map (what Xvfb starts with).
ALT_L_KEYCODE, Q_KEYCODE = 64, 24


def key_bindings(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getKeyBinding(i) for i in range(action.nActions)]


def main():
    program, window_manager = sys.argv[1], sys.argv[2]
    wm = subprocess.Popen([window_manager], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    try:
        return run(program)
    finally:
        wm.terminate()
        wm.wait()


def run(program):
    with tempfile.TemporaryDirectory(prefix="lockvane-a11y-") as work:
        return run_in(program, work)


def run_in(program, work):
    plain = os.path.join(work, "Report.txt")
    with open(plain, "wb") as f:
        f.write(os.urandom(100000))
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb", HOME=work,
               XDG_RUNTIME_DIR=work, XDG_DATA_HOME=os.path.join(work, "data"))
    env.pop("WAYLAND_DISPLAY", None)
    proc = subprocess.Popen([program, plain], env=env)

    def application():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "lockvane":
                return app
        return None

    try:
        app = wait_for(application, "the program on the accessibility bus")
        frame = wait_for(lambda: next((w for w in app if w is not None and w.name.startswith("Lockvane")), None),
                         "the window")

        def control(role, name):
            return wait_for(lambda: next((n for n in walk(frame) if n.getRole() == role and n.name == name), None),
                            "%s '%s'" % (pyatspi.roleToString(role) if hasattr(pyatspi, "roleToString") else role,
                                         name))

        # Every control: its role and name, as a screen reader announces it.
        expected = [
            (pyatspi.ROLE_TEXT, "Input file"),
            (pyatspi.ROLE_TEXT, "Output file"),
            (pyatspi.ROLE_COMBO_BOX, "3DES"),
            (pyatspi.ROLE_COMBO_BOX, "Haval (256bit, 5 passes)"),
            (pyatspi.ROLE_PASSWORD_TEXT, "Passphrase"),
            (pyatspi.ROLE_PASSWORD_TEXT, "Confirm passphrase"),
            (pyatspi.ROLE_COMBO_BOX, "Compatible with older Lockvane files"),
            (pyatspi.ROLE_PUSH_BUTTON, "Browse for the input file"),
            (pyatspi.ROLE_PUSH_BUTTON, "Browse for the output file"),
            (pyatspi.ROLE_PUSH_BUTTON, "Encrypt"),
            (pyatspi.ROLE_PUSH_BUTTON, "Decrypt"),
            (pyatspi.ROLE_PUSH_BUTTON, "Quit"),
            (pyatspi.ROLE_LINK, "Lockvane project"),
            (pyatspi.ROLE_LINK, "https://lockvane.example.org/"),
        ]
        nodes = {name: control(role, name) for role, name in expected}
        for role, name in expected:
            check(has_state(nodes[name], pyatspi.STATE_FOCUSABLE), "%s takes the keyboard focus" % name)
        # Lists are announced with the label above them.
        # The preset belongs to the authenticated format: listed, labelled, not usable while the
        # compatible format is chosen.
        nodes["standard (256 MiB)"] = control(pyatspi.ROLE_COMBO_BOX, "standard (256 MiB)")
        check(not has_state(nodes["standard (256 MiB)"], pyatspi.STATE_ENABLED),
              "the key-stretching list is disabled for the compatible format")
        for combo, label in (("3DES", "Cipher"), ("Haval (256bit, 5 passes)", "Hash"),
                             ("Compatible with older Lockvane files", "Format"),
                             ("standard (256 MiB)", "Key stretching")):
            labels = [r.getTarget(i).name for r in nodes[combo].getRelationSet()
                      if r.getRelationType() == pyatspi.RELATION_LABELLED_BY for i in range(r.getNTargets())]
            check(label in labels, "the list %s is labelled %s (labels: %s)" % (combo, label, labels))
        for value in ("File size: 100,000 bytes", "Effective key size: 192 bits",
                      "Records nothing: decrypting needs this cipher and hash again."):
            control(pyatspi.ROLE_LABEL, value)
        check("Alt+Q" in key_bindings(nodes["Quit"]), "Quit announces Alt+Q: %s" % key_bindings(nodes["Quit"]))
        progress = next(n for n in walk(frame) if n.getRole() == pyatspi.ROLE_PROGRESS_BAR)
        check(progress.name != "", "the progress bar has a name")
        value = progress.queryValue()
        check((value.minimumValue, value.maximumValue, value.currentValue) == (0, 100, 0),
              "the progress bar reports 0 of 0..100: %s" % [value.minimumValue, value.maximumValue,
                                                              value.currentValue])

        def focused():
            return next((n for n in walk(frame) if n.getRole() != pyatspi.ROLE_FILLER and
                         has_state(n, pyatspi.STATE_FOCUSED)), None)

        def tab_path(presses):
            path = []
            for _ in range(presses):
                before = focused()
                press(TAB)
                wait_for(lambda: focused() is not None and focused() != before, "the focus to move")
                path.append(focused().name)
            return path

        # Tab from the input file (focused at start) through everything that is enabled; the window
        # was started to encrypt, so Decrypt stays disabled, and Encrypt waits for the passphrase.
        wait_for(lambda: focused() is not None and focused().name == "Input file", "the focus on the input file")
        check(tab_path(12) == ["Output file", "3DES", "Haval (256bit, 5 passes)", "Passphrase", "Confirm passphrase",
                               "Compatible with older Lockvane files", "Browse for the input file", "Browse for the output file", "Quit", "Lockvane project",
                               "https://lockvane.example.org/", "Input file"],
              "Tab goes through the fields, the buttons and the links")

        # Type the passphrase twice: Encrypt becomes usable and announces its access key, and the
        # strength is read out with its name.
        tab_path(4)
        pyatspi.Registry.generateKeyboardEvent(0, "Tq8#vLz2!mW9pX4kR7", pyatspi.KEY_STRING)
        tab_path(1)
        pyatspi.Registry.generateKeyboardEvent(0, "Tq8#vLz2!mW9pX4kR7", pyatspi.KEY_STRING)
        control(pyatspi.ROLE_LABEL, "Passphrase strength: strong")
        encrypt = nodes["Encrypt"]
        wait_for(lambda: has_state(encrypt, pyatspi.STATE_ENABLED), "Encrypt to be enabled")
        check("Alt+E" in key_bindings(encrypt), "Encrypt announces Alt+E: %s" % key_bindings(encrypt))
        check(not has_state(nodes["Decrypt"], pyatspi.STATE_ENABLED), "Decrypt stays disabled")

        # Enter in the confirmation box encrypts; the outcome is an alert that can be read, and
        # while it is up the bar reports the finished job.
        press(RETURN)
        alert = wait_for(lambda: next((n for n in walk(app) if n is not None and n.getRole() == pyatspi.ROLE_ALERT),
                                      None), "the outcome message")
        texts = [n.name for n in walk(alert)]
        check("File encrypted" in texts, "the outcome message reads 'File encrypted': %s" % texts)
        check(alert.name == "Lockvane", "the message's title is 'Lockvane': %r" % alert.name)
        check(progress.queryValue().currentValue == 100, "the bar reports 100 while the outcome is shown")
        # A user presses Enter once the message has the keyboard; the window manager hands it over
        # a moment after the message appears, later still on a busy machine.
        wait_for(lambda: any(n is not None and has_state(n, pyatspi.STATE_FOCUSED) for n in walk(alert)),
                 "the keyboard focus in the outcome message")
        press(RETURN)
        wait_for(lambda: not any(n is not None and n.getRole() == pyatspi.ROLE_ALERT for n in walk(app)),
                 "the message to close")
        wait_for(lambda: progress.queryValue().currentValue == 0, "the bar to report 0 once the outcome is closed")
        check(os.path.getsize(os.path.join(work, "Report_Encrypted.txt")) == 100000 + 16, "the file was encrypted")

        # The keyboard is back where Enter was pressed.
        wait_for(lambda: focused() is not None and focused().name == "Confirm passphrase",
                 "the focus back on the confirmation box")

        # Alt+Q quits.
        pyatspi.Registry.generateKeyboardEvent(ALT_L_KEYCODE, None, pyatspi.KEY_PRESS)
        pyatspi.Registry.generateKeyboardEvent(Q_KEYCODE, None, pyatspi.KEY_PRESSRELEASE)
        pyatspi.Registry.generateKeyboardEvent(ALT_L_KEYCODE, None, pyatspi.KEY_RELEASE)
        check(proc.wait(timeout=20) == 0, "Alt+Q ends the program with status 0")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("the accessibility tree is complete")
    return 0


if __name__ == "__main__":
    sys.exit(main())
