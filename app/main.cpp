// lockvane: the window program. The first argument decides what this run does: "/register" and
// "/unregister" add or remove the file-manager verbs and end, "--help" and "--version" print and
// end; anything else runs the window, with a file and direction preselected when the first
// argument names an existing file.
#include "app/StartUp.h"
#include "app/uMain.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
    // Decided before the toolkit starts, since it takes its own options out of argv and needs a
    // display, which none of the other branches does.
    const TCommandLine line = ReadCommandLine(argc, argv);
    const TStartUpBranch branch = ChooseStartUpBranch(line.A1);
    if (branch != TStartUpBranch::RunWindow)
        return RunBranchWithoutWindow(branch);
    SetProgramCommandLine(line);

    TApplication app(argc, argv);
    app.SetIcon(":/icons/lockvane.svg");
    app.SetDesktopFileName(LOCKVANE_APP_ID);
    TfrmMain form;
    frmMain = &form;
    app.Run(form);
    frmMain = nullptr;
    return 0;
}
