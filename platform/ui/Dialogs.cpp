// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>

#include <optional>

#include "platform/ui/ControlsInternal.h"
#include "platform/ui/TestSeam.h"

namespace {

// A question or a file dialog belongs to the window it is about: the open question above all,
// else the window with the keyboard, else (when another program has the keyboard) the program's
// own window. Parented, it is centred on that window and kept above it, on X11 as on Wayland,
// where it would otherwise be placed as a window of its own.
QWidget* DialogParent() {
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    QWidget* active = QApplication::activeWindow();
    if (active && FormOfWidget(active))
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Window && FormOfWidget(w) && ControlOfWidget(w))
            return w;
    return active;
}

// With mbOK there is no button to refuse with, so a dismissed box reports mrOk, just like a press.
TModalResult EscapeResult(TMsgDlgButtons Buttons) {
    switch (Buttons) {
        case mbYesNo:
            return mrNo;
        case mbYesNoCancel:
            return mrCancel;
        case mbOK:
        default:
            return mrOk;
    }
}

QMessageBox::StandardButton StandardButtonOf(TModalResult Result) {
    switch (Result) {
        case mrOk:
            return QMessageBox::Ok;
        case mrYes:
            return QMessageBox::Yes;
        case mrNo:
            return QMessageBox::No;
        case mrCancel:
            return QMessageBox::Cancel;
        case mrNone:
        default:
            return QMessageBox::NoButton;
    }
}

// Yes and No belong to both sets other than mbOK. mrNone is never offered, which sends
// DefaultResult to its fallback; so does mrCancel with mbYesNo, giving mrYes.
bool Offers(TMsgDlgButtons Buttons, TModalResult Result) {
    switch (Result) {
        case mrOk:
            return Buttons == mbOK;
        case mrYes:
        case mrNo:
            return Buttons != mbOK;
        case mrCancel:
            return Buttons == mbYesNoCancel;
        case mrNone:
        default:
            return false;
    }
}

// The requested default button if the box has it, otherwise its first button.
TModalResult DefaultResult(TMsgDlgButtons Buttons, TModalResult Requested) {
    if (Offers(Buttons, Requested))
        return Requested;
    return Buttons == mbOK ? mrOk : mrYes;
}

}  // namespace

const char* const kMessageBoxTitle = "Lockvane";

int MessageBoxMinimumWidth() {
    // Window managers draw the title in a bold face of about the application's size, between a
    // menu button on one side and up to three buttons on the other; 180 pixels cover those
    // buttons and the padding of the usual themes.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(QString::fromUtf8(kMessageBoxTitle)) + 180;
}

TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons, TModalResult DefaultButton) {
    const TModalResult escape = EscapeResult(Buttons);
    const TModalResult preferred = DefaultResult(Buttons, DefaultButton);
    TModalResult answer = mrNone;
    QWidget* owner = DialogParent();
    if (UiTestSeamInternal::AnswerMessage(Text, Type, Buttons, preferred, escape,
                                          owner ? owner->window()->windowTitle().toStdString() : std::string(), answer))
        return answer;

    const QMessageBox::Icon icon = Type == mtError         ? QMessageBox::Critical
                                   : Type == mtInformation ? QMessageBox::Information
                                   : Type == mtWarning     ? QMessageBox::Warning
                                                           : QMessageBox::Question;
    QMessageBox box(icon, QString::fromUtf8(kMessageBoxTitle), QString::fromStdString(Text), QMessageBox::NoButton,
                    owner);
    box.setTextFormat(Qt::PlainText);
    switch (Buttons) {
        case mbOK:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case mbYesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case mbYesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    box.setDefaultButton(StandardButtonOf(preferred));
    box.setEscapeButton(StandardButtonOf(escape));
    // The box sizes itself to its text; a row as wide as the title needs keeps it from being
    // cut by the window manager.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(MessageBoxMinimumWidth(), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Ok:
            return mrOk;
        case QMessageBox::Yes:
            return mrYes;
        case QMessageBox::No:
            return mrNo;
        case QMessageBox::Cancel:
            return mrCancel;
        default:
            return escape;
    }
}

// Each description and pattern pair becomes one entry, and entries are joined by ";;". "Text
// (*.txt)|*.txt;*.md|All Files (*.*) |*.*" becomes "Text (*.txt *.md);;All Files (*)".
std::string ToolkitFilter(const std::string& Filter) {
    const QStringList parts = QString::fromStdString(Filter).split(QLatin1Char('|'));
    QStringList out;
    // A last part without a partner is dropped. An empty filter splits into one empty part, so its
    // result is empty too.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // The toolkit reads the patterns from the parentheses, so a description that shows its
        // own patterns loses them and gets the real ones instead.
        if (description.endsWith(QLatin1Char(')'))) {
            // Searching from the end keeps earlier parentheses: "Data (old) (*.dat)" is cut to
            // "Data (old)".
            const qsizetype open = description.lastIndexOf(QLatin1Char('('));
            if (open >= 0)
                description = description.left(open).trimmed();
        }
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;")).toStdString();
}

bool TOpenDialog::Execute() {
    UiTestSeam::FileDialogRequest request{fSave, InitialDir, Filter, Title, fConfirmOverwrite, FileName};
    std::optional<std::string> answer;
    if (!UiTestSeamInternal::AnswerFileDialog(request, answer)) {
        const QString filter = QString::fromStdString(ToolkitFilter(Filter));
        // A proposed name opens the dialog in its folder with the name typed in.
        QString dir = QString::fromStdString(InitialDir);
        if (!FileName.empty())
            dir = FileName.find('/') == std::string::npos ? dir + QString::fromStdString(FileName)
                                                           : QString::fromStdString(FileName);
        const QString title = QString::fromStdString(Title);
        QFileDialog::Options options;
        if (!fConfirmOverwrite)
            options |= QFileDialog::DontConfirmOverwrite;
        const QString chosen = fSave
                                   ? QFileDialog::getSaveFileName(DialogParent(), title, dir, filter, nullptr, options)
                                   : QFileDialog::getOpenFileName(DialogParent(), title, dir, filter, nullptr, options);
        if (!chosen.isEmpty())
            answer = chosen.toStdString();
    }
    if (!answer)
        return false;
    FileName = *answer;
    return true;
}
