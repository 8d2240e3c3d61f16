// SPDX-License-Identifier: GPL-3.0-or-later
// One window per user and session: the first start listens on a local socket in a private
// folder of the user's runtime folder; a later start hands its command line to it and ends.
//
// The folder is $XDG_RUNTIME_DIR/lockvane (or /tmp/lockvane-UID where the session has no runtime
// folder). It must be a real folder owned by the user; it is made 0700, and a peer is accepted
// only when the system says it runs as the same user. A folder that fails these checks turns
// the hand-over off: every start then opens a window of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

// What a start hands over: its arguments as given, the folder they are relative to, and the
// token the session gave it for taking the keyboard (Wayland's XDG_ACTIVATION_TOKEN or X11's
// DESKTOP_STARTUP_ID; empty without one).
struct THandOver {
    std::vector<std::string> Arguments;
    std::string WorkingFolder;
    std::string ActivationToken;
};

class TSingleInstanceData;

class TSingleInstance {
public:
    // Needs the application object. Name is the socket's name in the folder.
    explicit TSingleInstance(const std::string& Name = "instance");
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // Hands Request to the running instance and returns true once it has taken it; otherwise
    // this process starts listening (when the folder allows) and returns false. Starts that
    // race each other are put in line, so that exactly one of them listens.
    bool HandOverOrListen(const THandOver& Request);
    // Whether this process is the one that listens.
    bool Listening() const;

    // Runs on the window thread for every start that handed its command line over.
    std::function<void(const THandOver&)> OnHandOver;

    // The folder (without a trailing "/"), made if missing; empty with Problem set when it
    // cannot be used.
    static std::string Folder(std::string& Problem);
    // What this start got from the session to take the keyboard with.
    static std::string ActivationTokenOfThisStart();

private:
    TSingleInstanceData* fData;
};
