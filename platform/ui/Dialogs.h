// SPDX-License-Identifier: GPL-3.0-or-later
// Modal message boxes and the file-open and file-save dialogs.
#pragma once

#include <string>

enum TMsgDlgType { mtError, mtInformation, mtConfirmation, mtWarning };
enum TMsgDlgButtons { mbOK, mbYesNo, mbYesNoCancel };
enum TModalResult { mrNone, mrOk, mrCancel, mrYes, mrNo };

// Shows Text in a modal box with the icon of Type (error, information, question, warning) and
// the buttons of Buttons over the active window; returns the button pressed. Enter presses
// DefaultButton (mrNone: the first button, OK or Yes); Escape, or closing the box without a
// button, gives its escape button (OK, No, Cancel). A line break in Text starts a new line.
TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                        TModalResult DefaultButton = mrNone);

// The title of every message box.
extern const char* const kMessageBoxTitle;
// The least width of a message box: its title, beside the window manager's buttons and icon,
// must be shown whole however short the text is.
int MessageBoxMinimumWidth();

// Filters are written as pairs "Description|pattern;pattern|Description|pattern". The pattern
// "*.*" (every file on the system these filters were first written for) matches every file,
// dotted or not.
class TOpenDialog {
public:
    virtual ~TOpenDialog() = default;
    std::string InitialDir;
    std::string Filter;
    // Empty: the desktop's own title.
    std::string Title;
    // Before Execute: the name proposed (a full name, or a name in InitialDir); empty proposes
    // none. After Execute returned true: the chosen file.
    std::string FileName;
    // Runs the dialog; false when the user cancelled.
    bool Execute();

protected:
    bool fSave = false;
    bool fConfirmOverwrite = false;
};

// The file-save dialog. It does not ask about overwriting unless told to.
class TSaveDialog : public TOpenDialog {
public:
    TSaveDialog() { fSave = true; }
    void SetConfirmOverwrite(bool Value) { fConfirmOverwrite = Value; }
};

// The toolkit's form of a filter: "All Files (*.*) |*.*" becomes "All Files (*)".
std::string ToolkitFilter(const std::string& Filter);
