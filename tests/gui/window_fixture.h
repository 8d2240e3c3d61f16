// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for driving the real window the way a user does: clicks, typing, list choices, focus
// changes and file drops, plus waiting for the window thread to catch up.
#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/uMain.h"
#include "platform/ui/TestSeam.h"
#include "tests/support/temp_dir.h"

class QWidget;

// Handles window messages until Done holds or TimeoutMs passes; returns Done's last value.
bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs = 30000);
void Pump(int Milliseconds = 0);

void ClickButton(TFlatButton* Button);
void TypeInto(TEdit* Edit, const std::string& Text);
// Sets the text and then moves the keyboard focus away, as a user leaving the box would.
void EnterAndLeave(TfrmMain& Form, TEdit* Edit, const std::string& Text);
// Chooses an entry as a user does (raises the list's change event).
void ChooseItem(TComboBox* Combo, int Index);
// Drops local files at a point of the form's client area, through the events a desktop sends.
// Returns whether the drag over that point was accepted as a copy.
bool DropFiles(TfrmMain& Form, QPoint ClientPoint, const QStringList& Files);
// The centre of a control in the form's client coordinates.
QPoint CentreOf(TfrmMain& Form, TControl* Control);
TControl* FindControl(TfrmMain& Form, const std::string& Name);

// A shown, active window with an empty seam, destroyed after the test; unexpected messages fail.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Waits for the running job's completion to run.
    void WaitForJob();

    std::unique_ptr<TfrmMain> form;
    TempDir dir;
};

// Encrypt and Decrypt as the user sees them.
struct ButtonStates {
    bool Encrypt;
    bool Decrypt;
    bool operator==(const ButtonStates&) const = default;
};
ButtonStates States(TfrmMain& Form);
std::ostream& operator<<(std::ostream& os, const ButtonStates& s);
