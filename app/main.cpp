// lockvane: the window program.
#include "app/uMain.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    app.SetIcon(":/icons/lockvane.svg");
    TfrmMain form;
    frmMain = &form;
    const int rc = app.Run(form);
    frmMain = nullptr;
    return rc;
}
