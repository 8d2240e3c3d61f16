// SPDX-License-Identifier: GPL-3.0-or-later
// lockvane: the window program. The first argument decides what this run does: "/register" and
// "/unregister" add or remove the file-manager verbs and end, "--help" and "--version" print and
// end; anything else runs the window, with a file and direction preselected when the first
// argument names an existing file.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "app/StartUp.h"
#include "app/ThreadTaf.h"
#include "app/uMain.h"
#include "platform/Secret.h"
#include "platform/ui/Application.h"
#include "platform/ui/SingleInstance.h"

namespace {

std::string CurrentFolder() {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit makes a write fail like any other write error (the job reports it and
    // removes its temporary) instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Passphrases and keys pass through this process: no core file, no other process of the
    // user reading its memory.
    ProtectProcessSecrets();
    // Decided before the toolkit starts, since it takes its own options out of argv and needs a
    // display, which none of the other branches does.
    const TCommandLine line = ReadCommandLine(argc, argv);
    const TStartUpBranch branch = ChooseStartUpBranch(line.A1);
    if (branch != TStartUpBranch::RunWindow)
        return RunBranchWithoutWindow(branch);
    SetProgramCommandLine(line);

    TApplication app(argc, argv);
    // When the display goes away the toolkit ends the process from inside its message loop; a
    // running job still removes its temporary first.
    std::atexit(StopJobAtExit);
    app.SetIcon(":/icons/lockvane.svg");
    app.SetDesktopFileName(LOCKVANE_APP_ID);
    // A window that is open already takes this start's files (five selected files give five
    // starts and one window); otherwise this start's window takes later ones.
    TSingleInstance instance;
    THandOver request;
    request.Arguments = line.Arguments;
    request.WorkingFolder = CurrentFolder();
    request.ActivationToken = TSingleInstance::ActivationTokenOfThisStart();
    if (instance.HandOverOrListen(request))
        return 0;
    TfrmMain form;
    frmMain = &form;
    instance.OnHandOver = [&form](const THandOver& r) {
        form.TakeCommandLine(r.Arguments, r.WorkingFolder, r.ActivationToken);
    };
    app.Run(form);
    instance.OnHandOver = nullptr;
    frmMain = nullptr;
    return 0;
}
