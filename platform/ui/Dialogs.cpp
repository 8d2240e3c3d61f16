#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include <optional>

#include "platform/ui/TestSeam.h"

namespace {

QWidget* DialogParent() {
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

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

}  // namespace

TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons) {
    const TModalResult escape = EscapeResult(Buttons);
    TModalResult answer = mrNone;
    if (UiTestSeamInternal::AnswerMessage(Text, Type, Buttons, escape, answer))
        return answer;

    const QMessageBox::Icon icon = Type == mtError         ? QMessageBox::Critical
                                   : Type == mtInformation ? QMessageBox::Information
                                                           : QMessageBox::Question;
    QMessageBox box(icon, QStringLiteral("Lockvane"), QString::fromStdString(Text), QMessageBox::NoButton,
                    DialogParent());
    // The first button is the default one, as the buttons are listed.
    switch (Buttons) {
        case mbOK:
            box.setStandardButtons(QMessageBox::Ok);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Ok);
            break;
        case mbYesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::No);
            break;
        case mbYesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
    }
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

std::string ToolkitFilter(const std::string& Filter) {
    const QStringList parts = QString::fromStdString(Filter).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // The toolkit reads the patterns from the parentheses, so a description that shows its
        // own patterns loses them and gets the real ones instead.
        if (description.endsWith(QLatin1Char(')'))) {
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
    UiTestSeam::FileDialogRequest request{fSave, InitialDir, Filter, Title, fConfirmOverwrite};
    std::optional<std::string> answer;
    if (!UiTestSeamInternal::AnswerFileDialog(request, answer)) {
        const QString filter = QString::fromStdString(ToolkitFilter(Filter));
        const QString dir = QString::fromStdString(InitialDir);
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
