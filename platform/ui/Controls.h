// SPDX-License-Identifier: GPL-3.0-or-later
// The window toolkit: a form and the controls Lockvane's window is made of, on Qt Widgets.
//
// Controls are components: their owner (usually the form) frees them. Each one also has a parent
// control inside which it is shown. Positions and sizes are device-independent pixels at 96 dpi;
// the toolkit scales them for the screen (QT_SCALE_FACTOR, the screen's own scale).
//
// Event handlers are plain function objects. A handler runs on the window thread.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/Component.h"

class QWidget;
class TWinControl;
class TControlData;

struct TPoint {
    int X = 0;
    int Y = 0;
};

using TNotifyEvent = std::function<void(TComponent* Sender)>;
using TCloseQueryEvent = std::function<void(TComponent* Sender, bool& CanClose)>;

class TControl : public TComponent {
public:
    ~TControl() override;

    TWinControl* Parent() const { return fParent; }
    // Whether the control has a window of its own (forms, group boxes, edit boxes, lists, the
    // progress bar) or is drawn on its parent's (labels, flat buttons, link labels).
    virtual bool IsWindowed() const = 0;

    int Tag = 0;

    // The control's own setting; a disabled parent also makes its children unusable.
    bool Enabled() const;
    void SetEnabled(bool Value);
    // Whether the control can be used: enabled itself and inside enabled parents.
    bool EffectivelyEnabled() const;
    bool Visible() const;
    // Shows or hides the control (a hidden control takes no input and is left out of Tab).
    void SetVisible(bool Value);

    void SetBounds(int Left, int Top, int Width, int Height);
    void SetTopLeft(int Left, int Top);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;

    // The name assistive technology reads for the control.
    void SetAccessibleName(const std::string& Name);
    std::string AccessibleName() const;

    // Lets the keyboard reach a control that otherwise takes no focus (a flat button, a link
    // label): Tab stops on it, and a click still does not take the focus. The form's keyboard
    // order places it (TForm::ApplyTabOrder).
    void SetTabStop(bool Value);
    bool TabStop() const;

    TPoint ClientToScreen(TPoint P) const;
    TPoint ScreenToClient(TPoint P) const;

    // The toolkit object behind the control: for the platform layer and GUI tests only.
    QWidget* Widget() const;

    // Drops every event handler; the form calls it on its controls before it goes away, so that
    // nothing the toolkit does while tearing down can reach a half-destroyed window.
    virtual void ReleaseHandlers() {}

protected:
    TControl(TComponent* AOwner, TWinControl* AParent, QWidget* Widget);

private:
    TWinControl* fParent;
    TControlData* fData;
};

// A control with a window of its own: it can contain other controls and take keyboard focus.
class TWinControl : public TControl {
public:
    bool IsWindowed() const override { return true; }

    // Position in its parent's keyboard order; -1 keeps the control out of the order.
    void SetTabOrder(int Value) { fTabOrder = Value; }
    int TabOrder() const { return fTabOrder; }
    bool Focused() const;
    void SetFocus();

protected:
    using TControl::TControl;

private:
    int fTabOrder = -1;
};

// A control drawn on its parent's surface; it takes no keyboard focus.
class TGraphicControl : public TControl {
public:
    bool IsWindowed() const override { return false; }

protected:
    using TControl::TControl;
};

// A top-level window with a fixed client area that cannot be resized, a system menu, a minimise
// box and no maximise box, placed at the centre of the screen when first shown.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner = nullptr);
    ~TForm() override;

    std::string Caption() const;
    void SetCaption(const std::string& Value);
    void SetClientSize(int Width, int Height);
    // Character height in pixels, as the form's font and every control's inside it.
    void SetFont(const std::string& Family, int PixelHeight);
    // Paints the background with the face colour of buttons.
    void UseButtonFaceColour();
    // A file dropped on the form becomes a message for the application's hook.
    void SetAcceptFiles(bool Value);
    bool AcceptFiles() const { return fAcceptFiles; }

    // The control that has (or, while the window is inactive, will get back) the keyboard focus;
    // null when none has it.
    TControl* ActiveControl() const;
    void SetActiveControl(TControl* Control);

    // Links the keyboard order of every windowed control inside the form from their TabOrder,
    // then goes on through Then (controls made tab stops) in the order given.
    void ApplyTabOrder(std::initializer_list<TControl*> Then = {});

    void Show();
    // Asks the form to close: OnCloseQuery decides.
    void Close();
    // Runs Call on the window thread after Milliseconds, unless the form is gone by then.
    void CallLater(int Milliseconds, std::function<void()> Call);
    // Whether the form is the window the desktop has given the keyboard to.
    bool IsActiveWindow() const;
    // Raises the form and asks the desktop for the keyboard. ActivationToken is the token the
    // session handed to the start that asked for it (empty: none); on Wayland the compositor
    // honours a request only with one.
    void BringToFront(const std::string& ActivationToken = std::string());

    TCloseQueryEvent OnCloseQuery;
    // Escape was pressed while the form had the keyboard (and no question was open).
    TNotifyEvent OnEscape;
    void ReleaseHandlers() override;

    // Used by the toolkit glue when a close is requested: runs OnCloseQuery.
    bool CloseQuery();

private:
    bool fAcceptFiles = false;
    bool fShownOnce = false;
};

class TGroupBox : public TWinControl {
public:
    TGroupBox(TComponent* AOwner, TWinControl* AParent);
    std::string Caption() const;
    void SetCaption(const std::string& Value);
};

// Single-line edit box. Text is UTF-8 (file names as the system takes them); WideText is the
// same text in UTF-16 (the form in which a passphrase is handed to the job).
class TEdit : public TWinControl {
public:
    TEdit(TComponent* AOwner, TWinControl* AParent);

    // Text is UTF-8. A text set that is not valid UTF-8 (a file name in an old archive's
    // encoding) is shown readably, each byte that is not part of a UTF-8 character as its
    // Windows-1252 character, and Text() gives back exactly the bytes set for as long as the
    // box shows them unchanged.
    std::string Text() const;
    void SetText(const std::string& Value);
    std::u16string WideText() const;
    void SetWideText(const std::u16string& Value);
    // Shows every character as a mask (the text itself is unchanged).
    void SetPasswordMode(bool Value);
    bool PasswordMode() const;

    // The text changed, whether typed or set by the program.
    TNotifyEvent OnChange;
    // The box lost keyboard focus to another control of the window.
    TNotifyEvent OnExit;
    // Enter (or Return) was pressed in the box.
    TNotifyEvent OnReturn;
    void ReleaseHandlers() override;

private:
    std::string fBytes;   // the last text set, when it was not valid UTF-8
    std::u16string fShown;  // how the box shows it
};

// Drop-down list without typing. Entries keep themselves sorted ignoring case, in character
// order otherwise (so digits come before letters); each entry carries a component reference.
class TComboBox : public TWinControl {
public:
    TComboBox(TComponent* AOwner, TWinControl* AParent);

    // Inserts an entry at its sorted place; returns its index.
    int AddItem(const std::string& Text, TComponent* Object);
    int Count() const;
    std::string ItemText(int Index) const;
    TComponent* ItemObject(int Index) const;
    // -1 when nothing is selected. Setting it does not raise OnChange.
    int ItemIndex() const;
    void SetItemIndex(int Index);
    // Removes every entry; raises no OnChange.
    void Clear();

    // The user chose an entry.
    TNotifyEvent OnChange;
    void ReleaseHandlers() override;
};

// A fixed text; it takes the size of its text.
class TLabel : public TGraphicControl {
public:
    TLabel(TComponent* AOwner, TWinControl* AParent);
    std::string Caption() const;
    void SetCaption(const std::string& Value);
    // For a label whose text is a value: assistive technology reads "Prefix value".
    void SetAccessiblePrefix(const std::string& Prefix);
    // The control this label names, for assistive technology.
    void SetFocusControl(TWinControl* Control);
    // Breaks the text into lines Width pixels wide instead of growing sideways.
    void SetWordWrap(int Width);

private:
    void UpdateAccessibleName();
    std::string fAccessiblePrefix;
};

// Progress bar with a range of 0..100 unless set otherwise.
class TProgressBar : public TWinControl {
public:
    TProgressBar(TComponent* AOwner, TWinControl* AParent);
    void SetRange(int Min, int Max);
    int Position() const;
    // Safe to call from any thread: from another thread the new position is handed to the window
    // thread, and positions set from one thread arrive in the order they were set.
    void SetPosition(int Value);
};

// A thin bar that shows a level from 0 to Levels, coloured from red (lowest) to green (highest);
// it takes no keyboard focus.
class TLevelBar : public TWinControl {
public:
    TLevelBar(TComponent* AOwner, TWinControl* AParent, int Levels);
    int Level() const;
    void SetLevel(int Value);

private:
    int fLevels;
};

// A flat button showing an image (drawn from the program's SVG resources at the screen's
// resolution) and a caption. Takes no keyboard focus unless made a tab stop; then Space or Enter
// presses it. An "&" in the caption underlines the next letter, and Alt with that letter presses
// the button ("&&" shows one "&").
class TFlatButton : public TGraphicControl {
public:
    TFlatButton(TComponent* AOwner, TWinControl* AParent);
    // The caption as set, access-key "&" included.
    std::string Caption() const;
    void SetCaption(const std::string& Value);
    // Resource name of an SVG image (":/icons/folder.svg") and its size in pixels.
    void SetImage(const std::string& Resource, int Size);
    bool HasImage() const;
    void SetCaptionLeftAligned(bool Value);
    // The keys that press the button: the caption's access key ("Alt+E"); empty when it has none.
    std::string Shortcut() const;
    // Presses the button as a click would (nothing happens while it is disabled).
    void Click();

    TNotifyEvent OnClick;
    void ReleaseHandlers() override;
};

// A label that shows a text as a link and opens an address in the desktop's browser on a click,
// or as a tab stop with Enter or Space.
class TWebLabel : public TGraphicControl {
public:
    TWebLabel(TComponent* AOwner, TWinControl* AParent);
    std::string Caption() const;
    void SetCaption(const std::string& Value);
    std::string URL() const { return fURL; }
    void SetURL(const std::string& Value);

private:
    void Update();
    std::string fCaption;
    std::string fURL;
};

// A list of rows with a header of columns, one row selected at a time; texts are set by the
// program, not edited by the user.
class TListView : public TWinControl {
public:
    TListView(TComponent* AOwner, TWinControl* AParent);
    // The column captions, left to right, and their widths in pixels (the last one fills the
    // rest).
    void SetColumns(std::initializer_list<std::pair<std::string, int>> Columns);
    int ColumnCount() const;
    std::string ColumnCaption(int Column) const;
    // Adds a row with the texts of its cells; returns its index.
    int AddRow(const std::vector<std::string>& Cells);
    int RowCount() const;
    void Clear();
    std::string Cell(int Row, int Column) const;
    void SetCell(int Row, int Column, const std::string& Text);
    // Brings a row into view.
    void ShowRow(int Row);
};

// The windowed control under a point of the screen. A control without a window of its own
// counts as the control that contains it. Null when the point is over no control.
TWinControl* ControlAtScreenPoint(TPoint ScreenPoint);

// Opens an address in the desktop's default browser.
void OpenURL(const std::string& URL);
