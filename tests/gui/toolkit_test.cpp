// SPDX-License-Identifier: GPL-3.0-or-later
// The window toolkit on its own: sorted lists, change events, the control lookup under a point,
// calls marshalled to the window thread, progress from other threads, icons, the real message
// box and file dialog, and the filter translation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <map>
#include <thread>

#include "platform/Thread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SvgIcon.h"
#include "platform/ui/TestSeam.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// One separate component per list entry, so that a pointer read back from the list tells which
// name it was added with.
class Tagged : public TComponent {};

// Fills a list in jumbled order, reads it back, and checks that each text still has the object it
// came with as well as its sorted place.
TEST(Toolkit, ListsSortIgnoringCaseWithDigitsFirstAndKeepTheirObjects) {
    TForm form;
    TComboBox list(&form, &form);
    // The vector owns the components and the list is handed raw pointers. Holding them by
    // unique_ptr keeps their addresses unchanged while the vector grows.
    std::vector<std::unique_ptr<Tagged>> objects;
    // The order of arrival matters: "Ice2" and "ice" come before "ICE", and the expected result is
    // ice, ICE, Ice2. "MD5" comes before "md4" but must end up after it, which a plain byte
    // comparison would get wrong because capitals sort before small letters.
    const char* names[] = {"Twofish",
                           "tea",
                           "3DES",
                           "Ice2",
                           "RC4",
                           "ice",
                           "Blowfish",
                           "RC2",
                           "Rijndael",
                           "SHA512",
                           "Haval (256bit, 5 passes)",
                           "RipeMD-160",
                           "RipeMD-128",
                           "SHA384",
                           "MD5",
                           "md4",
                           "ICE"};
    // Keyed by the exact text, so "ice" and "ICE" are two keys. A sort that moved texts without
    // their objects would show up as a mismatch here.
    std::map<std::string, TComponent*> owner;
    for (const char* n : names) {
        objects.push_back(std::make_unique<Tagged>());
        owner[n] = objects.back().get();
        list.AddItem(n, objects.back().get());
    }
    std::vector<std::string> order;
    for (int i = 0; i < list.Count(); ++i) {
        order.push_back(list.ItemText(i));
        EXPECT_EQ(list.ItemObject(i), owner[list.ItemText(i)]) << list.ItemText(i);
    }
    // Entries equal but for case keep the order in which they came.
    EXPECT_EQ(order, (std::vector<std::string>{"3DES", "Blowfish", "Haval (256bit, 5 passes)", "ice", "ICE", "Ice2",
                                               "md4", "MD5", "RC2", "RC4", "Rijndael", "RipeMD-128", "RipeMD-160",
                                               "SHA384", "SHA512", "tea", "Twofish"}));
    // An index just outside either end, -1 or Count(), gives null rather than an entry.
    EXPECT_EQ(list.ItemObject(-1), nullptr);
    EXPECT_EQ(list.ItemObject(list.Count()), nullptr);
}

TEST(Toolkit, OnlyTheUsersChoiceRaisesTheListsChangeEvent) {
    TForm form;
    TComboBox list(&form, &form);
    int changes = 0;
    list.OnChange = [&](TComponent* sender) {
        EXPECT_EQ(sender, &list);
        ++changes;
    };
    list.AddItem("b", nullptr);
    list.AddItem("a", nullptr);
    // The sorted list reads a, b, so index 1 is "b". Choosing index 0 afterwards is therefore a
    // real move to another entry, and the counter goes from 0 to 1 for that choice alone.
    list.SetItemIndex(1);
    EXPECT_EQ(changes, 0);
    ChooseItem(&list, 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list.ItemIndex(), 0);
}

TEST(Toolkit, EditEventsAndText) {
    TForm form;
    // The second box exists to take the focus away from the first, which is what raises OnExit.
    TEdit a(&form, &form), b(&form, &form);
    a.SetBounds(0, 0, 100, 24);
    b.SetBounds(0, 30, 100, 24);
    int changes = 0, exits = 0;
    a.OnChange = [&](TComponent*) { ++changes; };
    a.OnExit = [&](TComponent*) { ++exits; };
    form.Show();
    // Focus changes reach a window's controls only while it is active, so the focus steps below
    // have to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    a.SetText("x");
    EXPECT_EQ(changes, 1) << "a change by the program counts too";
    a.SetFocus();
    TypeInto(&a, "é€");
    // One change came from SetText and one from each of the two typed characters, 1 + 2 = 3. The
    // count is by character, not by byte: the two take five bytes in UTF-8.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(a.Text(), "xé€");
    EXPECT_EQ(a.WideText(), u"xé€");
    EXPECT_EQ(exits, 0);
    b.SetFocus();
    Pump();
    EXPECT_EQ(exits, 1);
    a.SetWideText(u"\u00fc");
    // Text() speaks UTF-8 and WideText() UTF-16: the single unit U+00FC comes back as the two
    // bytes C3 BC.
    EXPECT_EQ(a.Text(), "\xc3\xbc");
    a.SetPasswordMode(true);
    EXPECT_EQ(static_cast<QLineEdit*>(a.Widget())->echoMode(), QLineEdit::Password);
    EXPECT_NE(static_cast<QLineEdit*>(a.Widget())->displayText(), QStringLiteral("\u00fc")) << "shown masked";
    EXPECT_EQ(a.WideText(), u"\u00fc") << "the text itself is kept";
}

TEST(Toolkit, ControlUnderAPointCountsDrawnControlsAsTheirContainer) {
    TForm form;
    form.SetClientSize(300, 200);
    TGroupBox group(&form, &form);
    group.SetBounds(10, 10, 200, 100);
    TLabel label(&form, &group);
    label.SetTopLeft(10, 30);
    label.SetCaption("label");
    TFlatButton button(&form, &form);
    button.SetBounds(220, 10, 60, 30);
    TEdit edit(&form, &group);
    edit.SetBounds(10, 60, 100, 24);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    auto at = [&](TControl& c, QPoint p) { return ControlAtScreenPoint(c.ClientToScreen({p.x(), p.y()})); };
    EXPECT_EQ(at(label, {2, 2}), &group);
    EXPECT_EQ(at(button, {5, 5}), &form);
    EXPECT_EQ(at(edit, {5, 5}), &edit);
    EXPECT_EQ(at(group, {150, 5}), &group);
    EXPECT_EQ(at(form, {280, 180}), &form);
    EXPECT_EQ(at(form, {-500, -500}), nullptr);
}

TEST(Toolkit, SynchronizeRunsOnTheWindowThreadAndWaits) {
    const auto windowThread = std::this_thread::get_id();
    std::thread::id ranOn;
    int value = 0;
    // The worker sets done last, so once the window thread sees it, sawValue already holds its
    // final result.
    std::atomic<bool> sawValue{false}, done{false};
    std::thread worker([&] {
        TThread::Synchronize([&] {
            ranOn = std::this_thread::get_id();
            value = 42;
        });
        sawValue = value == 42;  // the call has finished when Synchronize returns
        done = true;
    });
    // The wait has to come before the join. The worker is blocked in Synchronize until the window
    // thread runs its call, so joining first would leave each thread waiting for the other.
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(ranOn, windowThread);
    EXPECT_TRUE(sawValue);

    bool inline_ = false;
    // Queuing the call and then waiting for it would hang here, as the waiting thread is the one
    // that would have to run it.
    TThread::Synchronize([&] { inline_ = true; });
    EXPECT_TRUE(inline_) << "on the window thread the call runs at once";
}

TEST(Toolkit, ProgressFromAnotherThreadArrivesInOrder) {
    TForm form;
    TProgressBar bar(&form, &form);
    std::vector<int> seen;
    // Connected without a receiver object, the lambda runs on whichever thread emits the signal. A
    // position set directly by the worker would thus already be in the list when it is checked
    // after the join.
    QObject::connect(static_cast<QProgressBar*>(bar.Widget()), &QProgressBar::valueChanged,
                     [&](int v) { seen.push_back(v); });
    std::vector<int> sent;
    // The sequence starts 38, 75, 12 and stays within 1 to 100. Neighbours must differ because
    // valueChanged is emitted only when the value changes; a repeat would leave the list short.
    for (int i = 1; i <= 300; ++i)
        sent.push_back((i * 37) % 100 + 1);  // never the same twice in a row
    std::thread worker([&] {
        for (int v : sent)
            bar.SetPosition(v);
    });
    worker.join();
    EXPECT_TRUE(seen.empty()) << "nothing reaches the bar outside the window thread";
    // All 300 positions must arrive one by one. If several were merged into the latest, the sizes
    // would never match and the wait would fail.
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == sent.size(); }));
    EXPECT_EQ(seen, sent);
}

// The worker is joined before the form goes, since it uses the bar directly. What is left to test
// is the positions still pending when the bar is destroyed with its form: Pump then gives them the
// chance to be delivered, and reaching the end is the result.
TEST(Toolkit, PositionsForADestroyedBarAreDropped) {
    auto form = std::make_unique<TForm>();
    auto* bar = new TProgressBar(form.get(), form.get());
    std::thread worker([&] {
        for (int v = 1; v <= 50; ++v)
            bar->SetPosition(v);
    });
    worker.join();
    form.reset();
    Pump(10);
    SUCCEED();
}

TEST(Toolkit, SvgIconsAreSharpAtEveryScaleAndGreyWhenDisabled) {
    for (const char* name :
         {":/icons/lockvane.svg", ":/icons/padlock-closed.svg", ":/icons/padlock-open.svg", ":/icons/folder.svg"}) {
        SCOPED_TRACE(name);
        const QIcon icon = SvgIcon(QString::fromLatin1(name));
        ASSERT_FALSE(icon.isNull());
        const QPixmap one = icon.pixmap(QSize(24, 24), 1.0);
        // 24 logical pixels at a ratio of 2.0 make 48 device pixels on each side.
        const QPixmap two = icon.pixmap(QSize(24, 24), 2.0);
        EXPECT_EQ(one.size(), QSize(24, 24));
        EXPECT_EQ(two.size(), QSize(48, 48)) << "drawn at the screen's resolution, not enlarged";
        EXPECT_DOUBLE_EQ(two.devicePixelRatio(), 2.0);

        // Something is drawn, in colour; the disabled form of it is grey.
        const QImage normal = one.toImage();
        const QImage disabled = icon.pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage();
        // Of the 576 pixels, opaque counts the solidly drawn ones and coloured those among them
        // with clear colour. greyOff counts disabled pixels that kept a tint; it takes in faint
        // edge pixels too and allows a saturation of up to 10.
        int opaque = 0, coloured = 0, greyOff = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const QColor n = normal.pixelColor(x, y), d = disabled.pixelColor(x, y);
                if (n.alpha() > 200) {
                    ++opaque;
                    if (n.saturation() > 80)
                        ++coloured;
                }
                if (d.alpha() > 0 && d.saturation() > 10)
                    ++greyOff;
            }
        EXPECT_GT(opaque, 60);
        EXPECT_GT(coloured, 20);
        EXPECT_EQ(greyOff, 0);
    }
}

TEST(Toolkit, ArialResolvesToAMetricCompatibleFace) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    // QFontInfo names the face really in use, whereas the QFont would just repeat the requested
    // "Arial".
    const QString family = QFontInfo(f).family();
    EXPECT_TRUE(family == "Arial" || family == "Liberation Sans" || family == "Arimo") << family.toStdString();
}

TEST(Toolkit, FiltersReadAsTheToolkitExpects) {
    EXPECT_EQ(ToolkitFilter("All Files (*.*) |*.*"), "All Files (*)");
    // Captions and patterns alternate between the bars. Semicolons within a pattern become spaces,
    // the pairs are joined by ";;", and a caption without a bracketed pattern, like "All", gets
    // one. "*.*" turns into "*", which also matches names without a dot.
    EXPECT_EQ(ToolkitFilter("Text files (*.txt;*.md)|*.txt;*.md|All|*.*"), "Text files (*.txt *.md);;All (*)");
    EXPECT_EQ(ToolkitFilter(""), "");
}

TEST(Toolkit, SeamAnswersInOrderAndGivesTheEscapeButtonWhenUnanswered) {
    UiTestSeam::Reset();
    // Just one answer is queued for four boxes. The first takes it; the others fall back to No, to
    // Cancel where there is one, and to OK when that is the sole button.
    UiTestSeam::QueueMessageAnswer(mrYes);
    EXPECT_EQ(MessageDlg("one", mtConfirmation, mbYesNo), mrYes);
    EXPECT_EQ(MessageDlg("two", mtConfirmation, mbYesNo), mrNo);
    EXPECT_EQ(MessageDlg("three", mtConfirmation, mbYesNoCancel), mrCancel);
    EXPECT_EQ(MessageDlg("four", mtError, mbOK), mrOk);
    const auto m = UiTestSeam::TakeMessages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_TRUE(m[0].Answered);
    EXPECT_FALSE(m[1].Answered);
    EXPECT_EQ(m[3].Type, mtError);
    UiTestSeam::Reset();
}

// The real boxes, answered by pressing their buttons.
class RealDialogs : public ::testing::Test {
protected:
    // The program's main switches the seam on for the whole run, so it is off only for the length
    // of each of these tests and must be restored for the others.
    void SetUp() override { UiTestSeam::Disable(); }
    void TearDown() override { UiTestSeam::Enable(); }

    // Runs Action on the dialog once it is up; the watch ends with the returned timer.
    template <typename Dialog>
    std::unique_ptr<QTimer> WhenShown(std::function<void(Dialog*)> Action) {
        // The call that opens a dialog blocks in an event loop of its own, so the test can act
        // only from a timer firing inside that loop. The caller has to keep the returned timer
        // until the call is back; dropped earlier, it would leave the dialog waiting for an
        // answer.
        auto timer = std::make_unique<QTimer>();
        QTimer* t = timer.get();
        QObject::connect(t, &QTimer::timeout, [t, Action] {
            if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget()); d && d->isVisible()) {
                // Stopped before the action runs, so that events handled during the action cannot
                // start it a second time.
                t->stop();
                Action(d);
            }
        });
        t->start(10);
        return timer;
    }
};

TEST_F(RealDialogs, MessageBoxShowsItsIconAndButtonsAndReturnsThePressedOne) {
    struct Row {
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        QMessageBox::Icon Icon;
        QMessageBox::StandardButtons Standard;
        QMessageBox::StandardButton Press;
        TModalResult Result;
    };
    const Row rows[] = {
        {mtError, mbOK, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, mrOk},
        {mtInformation, mbOK, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, mrOk},
        {mtConfirmation, mbYesNo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, mrNo},
        {mtWarning, mbYesNo, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, mrYes},
        {mtConfirmation, mbYesNoCancel, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         QMessageBox::Yes, mrYes},
    };
    for (const Row& r : rows) {
        // The box is examined while it is open, and the outcome is carried out in this flag. It
        // also stays false if the box never appeared.
        bool checked = false;
        auto watch = WhenShown<QMessageBox>([&](QMessageBox* box) {
            checked = box->icon() == r.Icon && box->standardButtons() == r.Standard && box->text() == "Text";
            box->button(r.Press)->click();
        });
        EXPECT_EQ(MessageDlg("Text", r.Type, r.Buttons), r.Result);
        EXPECT_TRUE(checked);
    }
}

TEST_F(RealDialogs, EnterPressesTheDefaultButtonEscapeTheSafeOneAndTheTitleHasRoom) {
    struct Row {
        TMsgDlgButtons Buttons;
        TModalResult Default;
        Qt::Key Key;
        TModalResult Result;
    };
    // A default the box does not contain, mrNone or mrOk with yes/no buttons, leaves Return on
    // Yes. Escape gives Cancel if present, else No, and OK when nothing else is offered.
    const Row rows[] = {
        {mbYesNoCancel, mrNo, Qt::Key_Return, mrNo}, {mbYesNoCancel, mrNo, Qt::Key_Escape, mrCancel},
        {mbYesNo, mrNo, Qt::Key_Return, mrNo},       {mbYesNo, mrNo, Qt::Key_Escape, mrNo},
        {mbYesNo, mrNone, Qt::Key_Return, mrYes},    {mbYesNoCancel, mrOk, Qt::Key_Return, mrYes},
        {mbOK, mrNone, Qt::Key_Return, mrOk},        {mbOK, mrNone, Qt::Key_Escape, mrOk},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.Buttons) + " default " + std::to_string(r.Default) + " key " +
                     std::to_string(r.Key));
        QString title, text;
        int width = 0;
        auto watch = WhenShown<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            width = box->width();
            // As a user types it: to whatever has the keyboard focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, r.Key);
        });
        EXPECT_EQ(MessageDlg("Short.\nA second line, <b>as typed</b>.", mtConfirmation, r.Buttons, r.Default),
                  r.Result);
        EXPECT_EQ(title.toStdString(), "Lockvane");
        EXPECT_EQ(text.toStdString(), "Short.\nA second line, <b>as typed</b>.");
        // However short the text, the box leaves the window manager room for the whole title.
        EXPECT_GE(width, MessageBoxMinimumWidth());
        // The minimum must cover the title's own width in the application font plus 150 pixels.
        EXPECT_GE(MessageBoxMinimumWidth(), QFontMetrics(QApplication::font()).horizontalAdvance(title) + 150);
    }
}

TEST_F(RealDialogs, OpenDialogStartsInTheFolderAndShowsUndottedFiles) {
    TempDir dir;
    // A name without a dot, which the "*.*" filter must still let through.
    WriteFile(dir.File("notes"), {1});
    TOpenDialog dialog;
    // The trailing slash is deliberate: the folder compared below has none.
    dialog.InitialDir = dir.Path() + "/";
    dialog.Filter = "All Files (*.*) |*.*";
    bool checked = false;
    auto watch = WhenShown<QFileDialog>([&](QFileDialog* d) {
        checked = d->directory().absolutePath().toStdString() == dir.Path() &&
                  d->nameFilters() == QStringList{QStringLiteral("All Files (*)")};
        d->selectFile(QString::fromStdString(dir.File("notes")));
        // accept is a protected member of QFileDialog, so it is invoked by name through the
        // meta-object.
        QMetaObject::invokeMethod(d, "accept");
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(checked);
    EXPECT_EQ(dialog.FileName, dir.File("notes"));

    TSaveDialog save;
    save.InitialDir = dir.Path();
    save.Filter = dialog.Filter;
    // Starts as true so that the check at the end fails if the save dialog never came up. The
    // dialog itself must not ask about overwriting, and rejecting it makes Execute return false.
    bool asksOverwrite = true;
    auto watchSave = WhenShown<QFileDialog>([&](QFileDialog* d) {
        asksOverwrite = !d->testOption(QFileDialog::DontConfirmOverwrite);
        d->reject();
    });
    EXPECT_FALSE(save.Execute());
    EXPECT_FALSE(asksOverwrite);
}

}  // namespace
