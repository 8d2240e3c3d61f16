// lockvane: the window program. The first argument decides what this run does: "/register" and
// "/unregister" add or remove the file-manager verbs and end, "--help" and "--version" print and
// end; anything else runs the window, with a file and direction preselected when the first
// argument names an existing file.
#include <csignal>
#include <cstdlib>

#include "app/StartUp.h"
#include "app/ThreadTaf.h"
#include "app/uMain.h"
#include "platform/Secret.h"
#include "platform/ui/Application.h"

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
    TfrmMain form;
    frmMain = &form;
    app.Run(form);
    frmMain = nullptr;
    return 0;
}
