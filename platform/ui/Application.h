// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: creates the toolkit, runs the message loop, handles pending messages,
// marshals calls from worker threads to the window thread, and offers one hook that sees the
// file drops before anything else does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

class QApplication;
class TApplicationData;

// Message number of a file drop.
constexpr uint32_t kFilesDroppedMessage = 0x0233;

// A message taken from the window thread's queue and offered to the application's hook.
struct TMessage {
    uint32_t Msg = 0;
    // The window that received it.
    TForm* Window = nullptr;
    // For a file drop: where the files were dropped, in the window's client coordinates ...
    TPoint DropPoint;
    // ... and the local file names, in the order the source gave them.
    std::vector<std::string> DroppedFiles;
};

// Sets Handled to keep the message from going further.
using TMessageEvent = std::function<void(TMessage& Msg, bool& Handled)>;

class TApplication {
public:
    // Creates the toolkit (one application per process). Makes "Arial" resolve to a metric-
    // compatible face when Arial itself is not installed, sets the program's icon, and installs
    // the dispatcher through which TThread::Synchronize reaches the window thread.
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The program's icon, from an SVG resource (":/icons/lockvane.svg").
    void SetIcon(const std::string& Resource);
    // Names the desktop entry the windows belong to (so the desktop shows its icon and name).
    void SetDesktopFileName(const std::string& AppId);

    // Shows the main form and handles messages until it closes. Returns the exit code.
    int Run(TForm& MainForm);
    // Handles every pending message, then returns.
    void ProcessMessages();
    // Handles pending messages, waiting at most Milliseconds for one to arrive.
    void ProcessMessagesFor(int Milliseconds);

    // The full name of the running program.
    std::string ExeName() const;

    // The hook: sees every file drop on a form that accepts files.
    TMessageEvent OnMessage;

    // Runs on the window thread when the program is asked to end by SIGTERM (logout, shutdown),
    // SIGHUP or SIGINT (Ctrl-C); it should stop any work cleanly and close the main form. Without it the
    // message loop simply ends.
    std::function<void()> OnEndRequest;

private:
    TApplicationData* fData;
};

extern TApplication* Application;

// The user's desktop folder, or an empty text when there is none.
std::string DesktopFolder();
// The user's home folder, or an empty text when there is none.
std::string HomeFolder();
