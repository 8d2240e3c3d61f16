// SPDX-License-Identifier: GPL-3.0-or-later
// File names that are not UTF-8 (old archives, names in Windows-1252): the window started on such
// a name, as a file-manager verb starts it, encrypts and decrypts the file under its own bytes and
// shows the name readably.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QTest>

#include <filesystem>

#include "app/StartUp.h"
#include "tests/gui/window_fixture.h"

namespace {

std::string Shown(TEdit* box) { return static_cast<QLineEdit*>(box->Widget())->text().toStdString(); }

class ByteNamesTest : public ::testing::Test {
protected:
    // The window as the verb starts it: FILE and the direction on the command line.
    std::unique_ptr<TfrmMain> StartWith(const std::string& file, const std::string& direction) {
        UiTestSeam::Reset();
        std::vector<std::string> arguments;
        for (const std::string& a : {file, direction})
            if (!a.empty())
                arguments.push_back(a);
        SetProgramCommandLine({file, direction, arguments});
        auto form = std::make_unique<TfrmMain>();
        form->Show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
        return form;
    }

    void Run(TfrmMain& form, TFlatButton* button, const char* outcome) {
        TypeInto(form.boxPassphrase, "Tq8#vLz2!mW9pX4kR7");
        if (button == form.btnEncrypt)
            TypeInto(form.boxConfirmPassphrase, "Tq8#vLz2!mW9pX4kR7");
        ASSERT_TRUE(button->Enabled());
        ClickButton(button);
        ASSERT_TRUE(WaitUntil([&] { return !gJobBusy && !form.JobInFlight(); }));
        const auto messages = UiTestSeam::TakeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Text, outcome);
    }

    void TearDown() override {
        SetProgramCommandLine({});
        UiTestSeam::Reset();
    }

    TempDir dir;
};

TEST_F(ByteNamesTest, ANameInWindows1252IsEncryptedAndDecryptedUnderItsOwnBytes) {
    // "café \x80.txt" in Windows-1252: é is 0xE9 and the euro sign 0x80, neither valid UTF-8 here.
    const std::string name = dir.File("caf\xE9 \x80.txt");
    const std::vector<uint8_t> plain = {'m', 'e', 'n', 'u', '\n'};
    WriteFile(name, plain);
    {
        auto form = StartWith(name, "/encrypt");
        EXPECT_EQ(form->boxInputFile->Text(), name) << "the box gives back the bytes it was given";
        EXPECT_EQ(Shown(form->boxInputFile), dir.File("caf\u00E9 \u20AC.txt")) << "shown readably";
        EXPECT_EQ(form->boxOutputFile->Text(), dir.File("caf\xE9 \x80_Encrypted.txt"));
        Run(*form, form->btnEncrypt, "File encrypted");
    }
    const std::string sealed = dir.File("caf\xE9 \x80_Encrypted.txt");
    ASSERT_TRUE(std::filesystem::exists(sealed));
    {
        auto form = StartWith(sealed, "/decrypt");
        Run(*form, form->btnDecrypt, "File Decrypted");
    }
    EXPECT_EQ(ReadFile(dir.File("caf\xE9 \x80_Encrypted_Decrypted.txt")), plain);
    // Nothing was made under the name's UTF-8 look-alike.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(e.path().filename().string().find("\xEF\xBF\xBD"), std::string::npos) << e.path();
}

TEST_F(ByteNamesTest, AnEditedNameIsTheTextTyped) {
    auto form = StartWith("", "");
    form->boxInputFile->SetText(dir.File("caf\xE9"));
    EXPECT_EQ(form->boxInputFile->Text(), dir.File("caf\xE9"));
    // Typing changes what is shown: the box then holds what was typed, in UTF-8.
    QTest::keyClicks(form->boxInputFile->Widget(), "s");
    EXPECT_EQ(form->boxInputFile->Text(), dir.File("caf\u00E9s"));
    form->boxInputFile->SetText("plain.txt");
    EXPECT_EQ(form->boxInputFile->Text(), "plain.txt");
}

}  // namespace

namespace {

// A drop as a file manager makes it: the name's bytes percent-encoded in a file URI.
void DropName(TfrmMain& Form, const std::string& Name) {
    QWidget* formWidget = Form.Widget();
    const QPoint point = CentreOf(Form, Form.boxInputFile);
    QWidget* target = formWidget->childAt(point);
    while (target && target != formWidget && !target->acceptDrops())
        target = target->parentWidget();
    if (!target)
        target = formWidget;
    const QPoint local = target->mapFrom(formWidget, point);
    QMimeData mime;
    const QByteArray encoded = QByteArray::fromStdString(Name).toPercentEncoding("/");
    mime.setUrls({QUrl::fromEncoded("file://" + encoded)});
    QDragEnterEvent enter(local, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(local), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    Pump();
}

TEST_F(ByteNamesTest, ADroppedNameKeepsItsBytes) {
    const std::string name = dir.File("r\xE9sum\xE9.txt");
    WriteFile(name, {'c', 'v'});
    auto form = StartWith("", "");
    DropName(*form, name);
    EXPECT_EQ(form->boxInputFile->Text(), name);
    EXPECT_EQ(Shown(form->boxInputFile), dir.File("r\u00E9sum\u00E9.txt"));
    EXPECT_EQ(form->boxOutputFile->Text().rfind(dir.File("r\xE9sum\xE9"), 0), 0u) << form->boxOutputFile->Text();
}

}  // namespace
