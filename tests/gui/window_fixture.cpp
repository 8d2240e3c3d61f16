// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/gui/window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <ostream>

#include "platform/ui/Settings.h"

bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!Done()) {
        // Done is asked once more after the deadline, so a condition met by the last round of
        // messages still counts.
        if (timer.elapsed() > TimeoutMs)
            return Done();
        Application->ProcessMessagesFor(5);
    }
    return true;
}

void Pump(int Milliseconds) {
    QElapsedTimer timer;
    timer.start();
    // The body runs before the time is checked, so Pump(0) still makes one full pass.
    do {
        QApplication::processEvents(QEventLoop::AllEvents);
        QApplication::sendPostedEvents();
    } while (timer.elapsed() < Milliseconds);
}

void ClickButton(TFlatButton* Button) {
    QTest::mouseClick(Button->Widget(), Qt::LeftButton);
}

void TypeInto(TEdit* Edit, const std::string& Text) {
    // One key press per character; characters beyond ASCII arrive as the text of their key.
    for (const QChar c : QString::fromStdString(Text)) {
        if (c.unicode() < 0x80)
            QTest::keyClick(Edit->Widget(), c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, Edit->Widget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void EnterAndLeave(TfrmMain& Form, TEdit* Edit, const std::string& Text) {
    Edit->SetFocus();
    Edit->SetText(Text);
    // The focus has to go to a different box, or Edit would never lose it.
    TEdit* other = Edit == Form.boxOutputFile ? Form.boxPassphrase : Form.boxOutputFile;
    other->SetFocus();
    Pump();
}

void ChooseItem(TComboBox* Combo, int Index) {
    auto* c = static_cast<QComboBox*>(Combo->Widget());
    c->setCurrentIndex(Index);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
    // raised here.
    emit c->activated(Index);
}

bool DropFiles(TfrmMain& Form, QPoint ClientPoint, const QStringList& Files) {
    QWidget* formWidget = Form.Widget();
    // The desktop delivers a drag to the deepest widget under the point that takes drops.
    QWidget* target = formWidget->childAt(ClientPoint);
    if (!target)
        target = formWidget;
    while (target != formWidget && !target->acceptDrops())
        target = target->parentWidget();
    const QPoint local = target->mapFrom(formWidget, ClientPoint);

    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& f : Files)
        urls << QUrl::fromLocalFile(f);
    mime.setUrls(urls);
    // A file manager offers copy and move; the window must only ever take a copy.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(local, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    const bool accepted = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
    // The drop is sent even when the drag was refused, so a test can check that it changes
    // nothing.
    QDropEvent drop(QPointF(local), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    Pump();
    return accepted;
}

QPoint CentreOf(TfrmMain& Form, TControl* Control) {
    QWidget* w = Control->Widget();
    return w->mapTo(Form.Widget(), w->rect().center());
}

TControl* FindControl(TfrmMain& Form, const std::string& Name) {
    for (int i = 0; i < Form.ComponentCount(); ++i)
        if (Form.Components(i)->Name() == Name)
            return dynamic_cast<TControl*>(Form.Components(i));
    return nullptr;
}

void WindowTest::SetUp() {
    UiTestSeam::Reset();
    // Every window starts with the default choices, whatever an earlier test chose.
    ClearSettings();
    form = std::make_unique<TfrmMain>();
    // The question about a weak passphrase has tests of its own.
    form->AskAboutWeakPassphrase = false;
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
}

void WindowTest::TearDown() {
    if (form)
        WaitForJob();
    // The window goes before the messages are collected, so one shown during its destruction is
    // caught too.
    form.reset();
    for (const auto& m : UiTestSeam::TakeMessages())
        ADD_FAILURE() << "unexpected message box: " << m.Text;
    UiTestSeam::Reset();
}

void WindowTest::WaitForJob() {
    ASSERT_TRUE(WaitUntil([&] { return !gJobBusy && !form->JobInFlight(); })) << "the job did not finish";
}

ButtonStates States(TfrmMain& Form) {
    return {Form.btnEncrypt->Enabled(), Form.btnDecrypt->Enabled()};
}

std::ostream& operator<<(std::ostream& os, const ButtonStates& s) {
    return os << "{Encrypt " << (s.Encrypt ? "on" : "off") << ", Decrypt " << (s.Decrypt ? "on" : "off") << "}";
}
