// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven through its controls: layout, lists, key size, the passphrase rules,
// the size label, start-up, folders, file dialogs, drops, the keyboard, links and accessibility.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <set>

#include "app/UnitUtilitaires.h"
#include "tests/gui/layout_checks.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/scoped_env.h"

namespace {

// Reads the entries from top to bottom, so comparing the result with another vector checks the
// number, the texts and the order of the entries at once. An empty list gives an empty vector.
std::vector<std::string> Items(TComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->Count(); ++i)
        out.push_back(c->ItemText(i));
    return out;
}

// Reads the name through Qt's accessibility interface, the way a screen reader gets it, not from
// the control's caption. A widget without an interface gives an empty string, so the caller's
// comparison fails with a readable message instead of a null dereference. Qt owns the interface,
// so it must not be deleted here.
std::string AccessibleName(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name).toStdString() : std::string();
}

// The names of the labels a screen reader reads for a control.
std::vector<std::string> LabelledBy(QWidget* w) {
    std::vector<std::string> out;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return out;
    // Each pair holds the related object first and the kind of relation second. Asking for Label
    // alone leaves out other relations, so the first member is the label and its Name is the
    // label's text.
    for (const auto& [label, relation] : iface->relations(QAccessible::Label))
        out.push_back(label->text(QAccessible::Name).toStdString());
    return out;
}

// ---- layout ----

TEST_F(WindowTest, WindowFrameCaptionFontAndPlacement) {
    QWidget* w = form->Widget();
    EXPECT_EQ(form->Caption(), "Lockvane    -    File Encryption/Decryption utility");
    EXPECT_EQ(w->size(), QSize(528, 530));
    EXPECT_EQ(w->minimumSize(), QSize(528, 530));
    EXPECT_EQ(w->maximumSize(), QSize(528, 530)) << "the window must not be resizable";
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form->Tag, 1);
    EXPECT_EQ(w->backgroundRole(), QPalette::Button);

    EXPECT_EQ(w->font().pixelSize(), 13);
    const QString family = QFontInfo(form->boxInputFile->Widget()->font()).family();
    EXPECT_TRUE(family == "Arial" || family == "Liberation Sans" || family == "Arimo")
        << "Arial resolved to " << family.toStdString();

    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint centre = w->frameGeometry().center();
    EXPECT_LE(std::abs(centre.x() - avail.center().x()), 1);
    EXPECT_LE(std::abs(centre.y() - avail.center().y()), 1);
}

// One expected control. Bounds are relative to the parent: boxInputFile and boxOutputFile both
// stand at 8, 24, each in its own group box. A null Text skips the text check, which is different
// from "", where the text must be empty.
struct ControlRow {
    const char* Name;
    const char* Parent;  // "" for the window
    QRect Bounds;        // width and height 0: the control takes the size of its text
    const char* Text;
    int Tag;
    bool Enabled;
};

const ControlRow kControls[] = {
    {"grpInput", "", {8, 8, 513, 81}, "Input file", 0, true},
    {"boxInputFile", "grpInput", {8, 24, 455, 24}, "", 1, true},
    {"btnInputBrowse", "grpInput", {469, 24, 24, 24}, "", 0, true},
    {"lblInputFileSize", "grpInput", {8, 56, 0, 0}, "File size:", 0, true},
    {"dblInputFileSize", "grpInput", {64, 56, 0, 0}, "no file specified", 0, true},
    {"grpOutput", "", {8, 96, 512, 57}, "Output file", 0, true},
    {"boxOutputFile", "grpOutput", {8, 24, 455, 24}, "", 0, true},
    {"btnOutputBrowse", "grpOutput", {469, 22, 24, 24}, "", 0, true},
    {"grpOptions", "", {8, 160, 297, 241}, "Options", 0, true},
    {"lblCipher", "grpOptions", {8, 24, 0, 0}, "Cipher", 0, true},
    {"cbxCipher", "grpOptions", {8, 40, 265, 24}, nullptr, 0, true},
    {"lblHash", "grpOptions", {8, 72, 0, 0}, "Hash", 0, true},
    {"cbxHash", "grpOptions", {8, 88, 265, 24}, nullptr, 0, true},
    {"lblKeySize", "grpOptions", {8, 120, 0, 0}, "Effective key size:", 0, true},
    {"dblKeySize", "grpOptions", {116, 120, 0, 0}, nullptr, 0, true},
    {"lblPassphrase", "grpOptions", {8, 144, 0, 0}, "Passphrase", 0, true},
    {"boxPassphrase", "grpOptions", {8, 160, 265, 24}, "", 0, true},
    {"lblConfirmPassphrase", "grpOptions", {8, 192, 0, 0}, "Confirm passphrase", 0, true},
    {"boxConfirmPassphrase", "grpOptions", {8, 208, 265, 24}, "", 0, true},
    // The texts with their access keys.
    {"btnEncrypt", "", {387, 168, 133, 32}, "&Encrypt", 0, false},
    {"btnDecrypt", "", {387, 215, 133, 33}, "&Decrypt", 0, false},
    {"btnClose", "", {388, 320, 132, 33}, "&Quit", 0, true},
    {"sWebLabel1", "", {328, 359, 0, 0}, LOCKVANE_MAKER_NAME, 0, true},
    {"sWebLabel2", "", {328, 381, 0, 0}, LOCKVANE_MAKER_URL, 0, true},
    {"Progress", "", {72, 505, 369, 17}, nullptr, 0, true},
    // The format to write: compatible on the first start, the preset only for authenticated.
    {"grpFormat", "", {8, 406, 513, 89}, "File format", 0, true},
    {"lblFormat", "grpFormat", {8, 20, 0, 0}, "&Format", 0, true},
    {"cbxFormat", "grpFormat", {8, 36, 281, 24}, nullptr, 0, true},
    {"lblPreset", "grpFormat", {297, 20, 0, 0}, "&Key stretching", 0, true},
    {"cbxPreset", "grpFormat", {297, 36, 208, 24}, nullptr, 0, false},
    {"dblFormat", "grpFormat", {8, 66, 0, 0}, "Records nothing: decrypting needs this cipher and hash again.", 0, true},
};

// Tries the control types one after another, because the caption and the text are read through the
// concrete class. A type without a branch, such as a list, gives an empty string, so a row for one
// needs a null Text or a new branch here.
std::string TextOf(TControl* c) {
    if (auto* g = dynamic_cast<TGroupBox*>(c))
        return g->Caption();
    if (auto* e = dynamic_cast<TEdit*>(c))
        return e->Text();
    if (auto* l = dynamic_cast<TLabel*>(c))
        return l->Caption();
    if (auto* b = dynamic_cast<TFlatButton*>(c))
        return b->Caption();
    if (auto* l = dynamic_cast<TWebLabel*>(c))
        return l->Caption();
    return {};
}

TEST_F(WindowTest, EveryControlWithItsParentPositionTextTagAndState) {
    std::set<std::string> seen;
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.Name);
        TControl* c = FindControl(*form, row.Name);
        ASSERT_NE(c, nullptr);
        seen.insert(row.Name);
        if (*row.Parent) {
            EXPECT_EQ(c->Parent(), FindControl(*form, row.Parent));
        } else {
            EXPECT_EQ(c->Parent(), form.get());
        }
        EXPECT_EQ(c->Left(), row.Bounds.x());
        EXPECT_EQ(c->Top(), row.Bounds.y());
        if (row.Bounds.width() > 0) {
            EXPECT_EQ(c->Width(), row.Bounds.width());
            EXPECT_EQ(c->Height(), row.Bounds.height());
        }
        if (row.Text) {
            EXPECT_EQ(TextOf(c), row.Text);
        }
        EXPECT_EQ(c->Tag, row.Tag);
        EXPECT_EQ(c->Enabled(), row.Enabled);
        EXPECT_TRUE(c->Visible());
    }
    // Shown only while they are needed: Cancel during a job, the strength while a passphrase is
    // typed for encrypting, the list with more than one input.
    const struct {
        const char* Name;
        QRect Bounds;
    } hidden[] = {{"btnCancel", {447, 499, 73, 28}},
                  {"barStrength", {387, 256, 133, 6}},
                  {"lblStrength", {387, 266, 133, 0}},
                  {"grpFiles", {8, 8, 513, 145}},
                  {"lstFiles", {8, 20, 497, 92}},
                  {"btnClearList", {377, 115, 128, 26}}};
    for (const auto& h : hidden) {
        SCOPED_TRACE(h.Name);
        TControl* c = FindControl(*form, h.Name);
        ASSERT_NE(c, nullptr);
        seen.insert(h.Name);
        EXPECT_FALSE(c->Visible());
        EXPECT_EQ(c->Left(), h.Bounds.x());
        EXPECT_EQ(c->Top(), h.Bounds.y());
        EXPECT_EQ(c->Width(), h.Bounds.width());
    }
    // Nothing on the window that the tables do not list.
    for (int i = 0; i < form->ComponentCount(); ++i) {
        if (dynamic_cast<TControl*>(form->Components(i))) {
            EXPECT_TRUE(seen.count(form->Components(i)->Name())) << form->Components(i)->Name();
        }
    }

    EXPECT_TRUE(form->boxPassphrase->PasswordMode());
    EXPECT_TRUE(form->boxConfirmPassphrase->PasswordMode());
    EXPECT_FALSE(form->boxInputFile->PasswordMode());
    EXPECT_EQ(static_cast<QLineEdit*>(form->boxPassphrase->Widget())->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(static_cast<QComboBox*>(form->cbxCipher->Widget())->isEditable());
    EXPECT_FALSE(static_cast<QComboBox*>(form->cbxHash->Widget())->isEditable());

    auto* bar = static_cast<QProgressBar*>(form->Progress->Widget());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);

    for (TFlatButton* b : {form->btnEncrypt, form->btnDecrypt, form->btnInputBrowse, form->btnOutputBrowse})
        EXPECT_TRUE(b->HasImage()) << b->Name();
    EXPECT_FALSE(form->btnClose->HasImage());
    EXPECT_EQ(static_cast<QPushButton*>(form->btnEncrypt->Widget())->iconSize(), QSize(24, 24));
    EXPECT_EQ(static_cast<QPushButton*>(form->btnDecrypt->Widget())->iconSize(), QSize(24, 24));
}

// The controls that hold the keyboard focus, in turn, as Tab (or Shift+Tab) is pressed
// `presses` times from where the focus is.
std::vector<std::string> FocusPath(TfrmMain& form, int presses, bool backwards = false) {
    std::vector<std::string> path;
    for (int i = 0; i < presses; ++i) {
        // The focus is read again before each press, because the previous press moved it. If
        // nothing has the focus the path ends early, and the shorter vector then fails the
        // caller's comparison.
        QWidget* focused = QApplication::focusWidget();
        if (!focused)
            break;
        // Qt reports Shift+Tab as its own key, Key_Backtab, with the Shift modifier still set, so
        // both have to be sent to go backwards.
        QTest::keyClick(focused, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        Pump();
        // This text stays in the path when the focused widget belongs to none of the form's
        // controls, so a stray tab stop shows up in the result instead of being skipped.
        std::string name = "(outside the window's controls)";
        for (int c = 0; c < form.ComponentCount(); ++c)
            if (auto* ctl = dynamic_cast<TControl*>(form.Components(c));
                ctl && ctl->Widget() == QApplication::focusWidget())
                name = ctl->Name();
        path.push_back(name);
    }
    return path;
}

TEST_F(WindowTest, TabGoesThroughTheFieldsThenTheButtonsThenTheLinks) {
    // The authenticated format is chosen, so the preset list is a stop too.
    ChooseItem(form->cbxFormat, 0);
    const std::vector<std::string> all = {"boxOutputFile", "cbxCipher",      "cbxHash",         "boxPassphrase",
                                          "boxConfirmPassphrase", "cbxFormat", "cbxPreset", "btnInputBrowse",
                                          "btnOutputBrowse", "btnEncrypt", "btnDecrypt", "btnClose",
                                          "sWebLabel1",      "sWebLabel2",     "boxInputFile"};
    form->boxPassphrase->SetText("pw");
    form->boxConfirmPassphrase->SetText("pw");
    form->boxInputFile->SetFocus();
    EXPECT_EQ(FocusPath(*form, 15), all);
    std::vector<std::string> back(all.rbegin() + 1, all.rend());
    back.push_back("boxInputFile");
    EXPECT_EQ(FocusPath(*form, 15, true), back);

    // Disabled controls are passed over: the buttons without a passphrase, the preset while the
    // compatible format is chosen.
    ChooseItem(form->cbxFormat, 1);
    form->boxPassphrase->SetText("");
    form->boxConfirmPassphrase->SetText("");
    form->boxPassphrase->SetFocus();
    EXPECT_EQ(FocusPath(*form, 5), (std::vector<std::string>{"boxConfirmPassphrase", "cbxFormat", "btnInputBrowse",
                                                              "btnOutputBrowse", "btnClose"}));

    // Labels and the progress bar are never stops; a click on a button leaves the focus where it is.
    for (TControl* c : std::initializer_list<TControl*>{form->lblCipher, form->lblKeySize, form->dblKeySize,
                                                        form->dblInputFileSize, form->Progress})
        EXPECT_EQ(c->Widget()->focusPolicy(), Qt::NoFocus) << c->Name();
    form->boxPassphrase->SetFocus();
    UiTestSeam::QueueFileDialogAnswer(std::nullopt);
    ClickButton(form->btnOutputBrowse);
    EXPECT_TRUE(form->boxPassphrase->Focused());
    UiTestSeam::TakeFileDialogs();
}

TEST_F(WindowTest, SpaceOrEnterPressesTheButtonOrLinkTheKeyboardIsOn) {
    // Key_Return is the main key and Key_Enter the one on the keypad; Qt tells them apart, so both
    // are tried. Each pass queues one answer and takes the record away again, so the count is 1
    // for each key and does not add up.
    for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        UiTestSeam::QueueFileDialogAnswer(std::nullopt);
        form->btnInputBrowse->Widget()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form->btnInputBrowse->Widget(), static_cast<Qt::Key>(key));
        Pump();
        EXPECT_EQ(UiTestSeam::TakeFileDialogs().size(), 1u) << key;
    }
    form->sWebLabel2->Widget()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->sWebLabel2->Widget(), Qt::Key_Return);
    Pump();
    EXPECT_EQ(UiTestSeam::TakeOpenedUrls(), std::vector<std::string>{LOCKVANE_MAKER_URL});
}

TEST_F(WindowTest, TextsFitWhereTheyAreLaidOut) {
    ExpectLayoutFits(*form);
}

TEST_F(WindowTest, EveryControlHasTheAccessibleNameOfItsLabel) {
    // The name of a value label is its heading followed by its value. The key size depends on the
    // algorithms at the top of the lists, so its expected name is put together from the current
    // caption instead of being written out.
    const std::pair<TControl*, std::string> expected[] = {
        {form->grpInput, "Input file"},
        {form->boxInputFile, "Input file"},
        {form->btnInputBrowse, "Browse for the input file"},
        {form->dblInputFileSize, "File size: no file specified"},
        {form->grpOutput, "Output file"},
        {form->boxOutputFile, "Output file"},
        {form->btnOutputBrowse, "Browse for the output file"},
        {form->grpOptions, "Options"},
        {form->dblKeySize, "Effective key size: " + form->dblKeySize->Caption()},
        {form->boxPassphrase, "Passphrase"},
        {form->boxConfirmPassphrase, "Confirm passphrase"},
        {form->btnEncrypt, "Encrypt"},  // without the access key's mark
        {form->btnDecrypt, "Decrypt"},
        {form->btnClose, "Quit"},
        {form->sWebLabel1, LOCKVANE_MAKER_NAME},
        {form->sWebLabel2, LOCKVANE_MAKER_URL},
        {form->Progress, "Progress"},
    };
    for (const auto& [control, name] : expected)
        EXPECT_EQ(AccessibleName(control->Widget()), name) << control->Name();
    // A list's name is its selected entry; the label above it is announced through a relation.
    const std::pair<TControl*, std::string> labelled[] = {
        {form->cbxCipher, "Cipher"},
        {form->cbxHash, "Hash"},
        {form->boxPassphrase, "Passphrase"},
        {form->boxConfirmPassphrase, "Confirm passphrase"},
    };
    // A control may have several labelling relations, so the expected name only has to be among
    // them.
    for (const auto& [control, name] : labelled) {
        const auto labels = LabelledBy(control->Widget());
        EXPECT_NE(std::find(labels.begin(), labels.end(), name), labels.end()) << control->Name();
    }

    // The links are links a screen reader can press.
    for (TWebLabel* link : {form->sWebLabel1, form->sWebLabel2}) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(link->Widget());
        // An ASSERT, as the interface is dereferenced right after; the same goes for the action
        // interface below.
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Link) << link->Name();
        EXPECT_EQ(iface->text(QAccessible::Description).toStdString(), LOCKVANE_MAKER_URL);
        ASSERT_NE(iface->actionInterface(), nullptr);
        // Presses the link through the accessibility action, without mouse or keyboard. Both links
        // must open the same address, although the first one shows a name as its text.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(UiTestSeam::TakeOpenedUrls(), std::vector<std::string>{LOCKVANE_MAKER_URL}) << link->Name();
    }

    // A value label follows its value.
    EnterAndLeave(*form, form->boxInputFile, dir.File("absent"));
    EXPECT_EQ(AccessibleName(form->dblInputFileSize->Widget()), "File size: file does not exist");
}

// ---- lists and key size ----

TEST_F(WindowTest, ListsHoldOneOwnedInstanceOfEveryAlgorithmInSortedOrder) {
    std::vector<std::string> ciphers, hashes;
    for (const auto& c : CipherClasses())
        ciphers.push_back(c.GetAlgorithm());
    for (const auto& h : HashClasses())
        hashes.push_back(h.GetAlgorithm());
    // The list of algorithms is kept in the order the window shows them.
    EXPECT_EQ(Items(form->cbxCipher), ciphers);
    EXPECT_EQ(Items(form->cbxHash), hashes);

    // Index i means the same algorithm in the list and in CipherClasses(), as the comparison of
    // names above requires. That is why the object attached to the entry can be checked against
    // the class at the same index, first by name and then by id.
    for (int i = 0; i < form->cbxCipher->Count(); ++i) {
        auto* c = dynamic_cast<TDCP_cipher*>(form->cbxCipher->ItemObject(i));
        // A null here means that the entry has no object attached or one of another type. The loop
        // would dereference it, so the test stops.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Owner(), form.get());
        EXPECT_EQ(c->Algorithm(), form->cbxCipher->ItemText(i));
        EXPECT_EQ(c->Id(), CipherClasses()[static_cast<size_t>(i)].GetId());
    }
    for (int i = 0; i < form->cbxHash->Count(); ++i) {
        auto* h = dynamic_cast<TDCP_hash*>(form->cbxHash->ItemObject(i));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->Owner(), form.get());
        EXPECT_EQ(h->Algorithm(), form->cbxHash->ItemText(i));
        EXPECT_EQ(h->Id(), HashClasses()[static_cast<size_t>(i)].GetId());
    }
}

TEST_F(WindowTest, OpensOnTheFirstEntriesWithTheirKeySize) {
    ASSERT_GT(form->cbxCipher->Count(), 0);
    ASSERT_GT(form->cbxHash->Count(), 0);
    EXPECT_EQ(form->cbxCipher->ItemIndex(), 0);
    EXPECT_EQ(form->cbxHash->ItemIndex(), 0);
    const auto& c = CipherClasses().front();
    const auto& h = HashClasses().front();
    // The effective key size is the smaller of the longest key the cipher takes and the length of
    // the hash, both in bits, since the passphrase's hash gives no more key bits than it has.
    EXPECT_EQ(form->dblKeySize->Caption(), std::to_string(std::min(c.GetMaxKeySize(), h.GetHashSize())) + " bits");
    // The fixed number is checked only when these two algorithms head the lists. 3DES takes at
    // most 192 bits and this hash gives 256, so the cipher sets the limit and the label shows 192.
    if (c.GetAlgorithm() == "3DES" && h.GetAlgorithm() == "Haval (256bit, 5 passes)") {
        EXPECT_EQ(form->dblKeySize->Caption(), "192 bits");
    }
}

TEST_F(WindowTest, KeySizeForEveryCipherAndHashPair) {
    for (int i = 0; i < form->cbxCipher->Count(); ++i) {
        // ChooseItem is used because it makes the label follow the selection. Setting ItemIndex
        // directly does not, as SelectingByProgramLeavesTheKeySizeAlone checks. The cipher stays
        // selected while the inner loop goes through the hashes.
        ChooseItem(form->cbxCipher, i);
        const TDCP_cipherclass* c = FindCipherClass(form->cbxCipher->ItemText(i));
        ASSERT_NE(c, nullptr);
        for (int j = 0; j < form->cbxHash->Count(); ++j) {
            ChooseItem(form->cbxHash, j);
            const TDCP_hashclass* h = FindHashClass(form->cbxHash->ItemText(j));
            ASSERT_NE(h, nullptr);
            // The minimum is worked out here from the class tables, independently of the window,
            // and for equal sizes both branches give the same number.
            const int expected = c->GetMaxKeySize() < h->GetHashSize() ? c->GetMaxKeySize() : h->GetHashSize();
            EXPECT_EQ(form->dblKeySize->Caption(), std::to_string(expected) + " bits")
                << c->GetAlgorithm() << " with " << h->GetAlgorithm();
        }
    }
    // And the examples everybody can check by hand, where those algorithms exist.
    auto choose = [&](TComboBox* list, const std::string& name) {
        // Returns false when the list lacks the name. The && in the checks below then skips the
        // expectation, so a build without one of these algorithms does not fail.
        for (int i = 0; i < list->Count(); ++i)
            if (list->ItemText(i) == name) {
                ChooseItem(list, i);
                return true;
            }
        return false;
    };
    // RC4 takes longer keys than either hash here gives, so the hash decides: 128 bits with MD5,
    // 512 with SHA512. The same cipher with two hashes shows that changing only the hash updates
    // the label.
    if (choose(form->cbxCipher, "RC4") && choose(form->cbxHash, "MD5")) {
        EXPECT_EQ(form->dblKeySize->Caption(), "128 bits");
    }
    if (choose(form->cbxCipher, "RC4") && choose(form->cbxHash, "SHA512")) {
        EXPECT_EQ(form->dblKeySize->Caption(), "512 bits");
    }
    if (choose(form->cbxCipher, "Blowfish") && choose(form->cbxHash, "MD5")) {
        EXPECT_EQ(form->dblKeySize->Caption(), "128 bits");
    }
}

TEST_F(WindowTest, SelectingByProgramLeavesTheKeySizeAlone) {
    // With a single entry the last index is the one already selected, and nothing would change.
    // One list with two entries is enough for the test to mean something.
    if (form->cbxCipher->Count() < 2 && form->cbxHash->Count() < 2)
        GTEST_SKIP() << "needs two algorithms of one kind";
    // A text the key size calculation can never produce. Any recalculation would replace it, so
    // finding it unchanged proves that none took place.
    form->dblKeySize->SetCaption("sentinel");
    form->cbxHash->SetItemIndex(form->cbxHash->Count() - 1);
    form->cbxCipher->SetItemIndex(form->cbxCipher->Count() - 1);
    EXPECT_EQ(form->dblKeySize->Caption(), "sentinel");
}

// ---- passphrase rules ----

struct PassStep {
    const char* P;
    const char* C;
    // Encrypt comes first, Decrypt second: {false, true} means that only Decrypt can be pressed.
    ButtonStates Expected;
};

// A start state and the steps that follow it. bEnc and bDec are copied to the form once per case.
// The steps are not reset in between, so each one starts from the texts and buttons the previous
// one left, and their order matters.
struct PassCase {
    const char* Name;
    bool bEnc;
    bool bDec;
    std::vector<PassStep> Steps;
};

// When idle, Decrypt needs a passphrase that is not empty, and Encrypt needs an equal confirmation
// as well. With bEnc set Decrypt stays off, with bDec set Encrypt stays off, and the other button
// keeps its usual rule: "s2" against "s" turns Encrypt off even after encryption was started.
const PassCase kPassCases[] = {
    {"idle",
     false,
     false,
     {
         {"", "", {false, false}},
         {"s", "", {false, true}},   // Decrypt at the first character
         {"s", "s", {true, true}},   // Encrypt once confirmed
         {"s", "S", {false, true}},  // exact comparison
         {"s", "s", {true, true}},
         {"st", "s", {false, true}},  // a stale confirmation never keeps Encrypt on
         {"st", "st", {true, true}},
         {"", "st", {false, false}},  // clearing the passphrase disables both
         {"st", "st", {true, true}},
         {"st", "", {false, true}},
     }},
    {"started to encrypt",
     true,
     false,
     {
         {"s", "", {false, false}},  // Decrypt never comes on
         {"s", "s", {true, false}},
         {"s2", "s", {false, false}},
         {"", "", {false, false}},
     }},
    {"started to decrypt",
     false,
     true,
     {
         {"s", "", {false, true}},
         {"s", "s", {false, true}},  // matching passphrases keep Encrypt off
         {"", "s", {false, false}},
     }},
};

TEST_F(WindowTest, PassphraseRulesAsATable) {
    for (const PassCase& pc : kPassCases) {
        // Emptying the boxes can still run the rules with the flags of the previous case. The
        // buttons are therefore switched off by hand afterwards, and the flags are set last, just
        // before the first step.
        form->boxPassphrase->SetText("");
        form->boxConfirmPassphrase->SetText("");
        form->btnEncrypt->SetEnabled(false);
        form->btnDecrypt->SetEnabled(false);
        form->bEnc = pc.bEnc;
        form->bDec = pc.bDec;
        for (size_t i = 0; i < pc.Steps.size(); ++i) {
            const PassStep& s = pc.Steps[i];
            // The passphrase is set before the confirmation. From "s", "s" to "st", "s" only the
            // passphrase differs, so Encrypt has to go off through a change in that box alone, not
            // just through the confirmation box.
            form->boxPassphrase->SetText(s.P);
            form->boxConfirmPassphrase->SetText(s.C);
            EXPECT_EQ(States(*form), s.Expected)
                << pc.Name << ", step " << i << ": P=\"" << s.P << "\" C=\"" << s.C << "\"";
        }
    }
}

TEST_F(WindowTest, TypingEnablesDecryptThenEncrypt) {
    form->boxPassphrase->SetFocus();
    // A single key press is sent on its own to catch the moment Decrypt comes on. Without Shift it
    // types a small p, so the text typed next completes it to "pass wörd".
    QTest::keyClick(form->boxPassphrase->Widget(), Qt::Key_P);
    EXPECT_EQ(States(*form), (ButtonStates{false, true}));
    TypeInto(form->boxPassphrase, "ass wörd");
    form->boxConfirmPassphrase->SetFocus();
    // One letter short on purpose: Encrypt must still be off here and come on with the final d,
    // then go off again when Backspace removes it.
    TypeInto(form->boxConfirmPassphrase, "pass wör");
    EXPECT_EQ(States(*form), (ButtonStates{false, true}));
    QTest::keyClick(form->boxConfirmPassphrase->Widget(), Qt::Key_D);
    EXPECT_EQ(States(*form), (ButtonStates{true, true}));
    // Compared as UTF-16, to show that the letter outside ASCII arrives from the keyboard
    // unchanged and as one character.
    EXPECT_EQ(form->boxPassphrase->WideText(), u"pass wörd");
    QTest::keyClick(form->boxConfirmPassphrase->Widget(), Qt::Key_Backspace);
    EXPECT_EQ(States(*form), (ButtonStates{false, true}));
}

// ---- the size label ----

TEST_F(WindowTest, SizeLabel) {
    WriteFile(dir.File("five"), std::vector<uint8_t>(5, 'x'));
    WriteFile(dir.File("thousand"), std::vector<uint8_t>(1000, 'x'));
    WriteFile(dir.File("empty"), {});
    {
        // ftruncate gives the file a length without writing its content, so a size above a billion
        // bytes can be shown without filling the disk.
        const int fd = ::open(dir.File("sparse").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 1234567890), 0);
        ::close(fd);
    }
    std::filesystem::create_directory(dir.File("folder"));
    // Digits are grouped by threes from the right, so 1000 gets its first comma and 1234567890
    // gets three. A folder counts as no file. The empty name comes last, which also shows that the
    // label goes back to its first text after others were shown.
    const std::pair<std::string, std::string> cases[] = {
        {dir.File("five"), "5 bytes"},
        {dir.File("thousand"), "1,000 bytes"},
        {dir.File("sparse"), "1,234,567,890 bytes"},
        {dir.File("empty"), "0 bytes"},
        {dir.File("missing"), "file does not exist"},
        {dir.File("folder"), "file does not exist"},
        {"", "no file specified"},
    };
    for (const auto& [name, text] : cases) {
        EnterAndLeave(*form, form->boxInputFile, name);
        EXPECT_EQ(form->dblInputFileSize->Caption(), text) << name;
    }
}

TEST_F(WindowTest, SizeLabelOfAnUnreadableFile) {
    // Root ignores permission bits, so the file would open and the label would show 3 bytes
    // instead of the error.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a file whatever its permissions";
    // The file has to be written before its permissions are removed, since afterwards this user
    // could not open it for writing either.
    WriteFile(dir.File("locked"), std::vector<uint8_t>(3, 'x'));
    ::chmod(dir.File("locked").c_str(), 0);
    EnterAndLeave(*form, form->boxInputFile, dir.File("locked"));
    EXPECT_EQ(form->dblInputFileSize->Caption(), "unable to open file");
}

TEST_F(WindowTest, SizeLabelChangesOnlyWhenTheInputBoxIsLeft) {
    WriteFile(dir.File("five"), std::vector<uint8_t>(5, 'x'));
    form->boxInputFile->SetFocus();
    TypeInto(form->boxInputFile, dir.File("five"));
    // The full path is already in the box, yet the label still has its first text. The size is
    // looked up when the focus leaves, not at each typed character, where half a path would be
    // reported as missing.
    EXPECT_EQ(form->dblInputFileSize->Caption(), "no file specified");
    QTest::keyClick(form->boxInputFile->Widget(), Qt::Key_Tab);
    Pump();
    EXPECT_TRUE(form->boxOutputFile->Focused());
    EXPECT_EQ(form->dblInputFileSize->Caption(), "5 bytes");
}

// ---- start-up ----

TEST(WindowStartUp, NoCipherComponents) {
    // These tests build the window themselves, with an empty list, so they do not use the fixture.
    // The seam's records are static and outlive a window, which is why they are cleared before and
    // after. The inner block destroys the window before the second Reset.
    UiTestSeam::Reset();
    {
        TfrmMain f(nullptr, {}, HashClasses());
        const auto messages = UiTestSeam::TakeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Text, "No ciphers were found");
        EXPECT_EQ(messages[0].Type, mtError);
        EXPECT_EQ(messages[0].Buttons, mbOK);
        // Asks for the effective state because some of these controls sit inside a group box: a
        // disabled parent blocks them whatever their own flag says. Quit is checked separately, as
        // the user must still be able to leave.
        for (TControl* c : std::initializer_list<TControl*>{f.grpInput, f.grpOutput, f.grpOptions, f.btnEncrypt,
                                                            f.btnDecrypt, f.boxInputFile, f.cbxHash, f.btnInputBrowse})
            EXPECT_FALSE(c->EffectivelyEnabled()) << c->Name();
        EXPECT_TRUE(f.btnClose->EffectivelyEnabled());
        EXPECT_EQ(f.cbxCipher->Count(), 0);
        EXPECT_EQ(f.dblKeySize->Caption(), "");
    }
    UiTestSeam::Reset();
}

TEST(WindowStartUp, NoHashComponents) {
    UiTestSeam::Reset();
    {
        TfrmMain f(nullptr, CipherClasses(), {});
        const auto messages = UiTestSeam::TakeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Text, "No hashes were found");
        EXPECT_EQ(messages[0].Type, mtError);
        EXPECT_EQ(messages[0].Buttons, mbOK);
        // The ciphers are already loaded and the first one selected when the missing hashes are
        // reported. The key size stays empty all the same, because it needs both a cipher and a
        // hash.
        EXPECT_EQ(f.cbxCipher->ItemIndex(), 0);
        EXPECT_FALSE(f.grpOptions->EffectivelyEnabled());
        EXPECT_FALSE(f.btnDecrypt->EffectivelyEnabled());
        EXPECT_TRUE(f.btnClose->EffectivelyEnabled());
        EXPECT_EQ(f.dblKeySize->Caption(), "");
    }
    UiTestSeam::Reset();
}

TEST(WindowStartUp, DialogsStartOnTheDesktopThenHomeThenTheProgramsFolder) {
    // Objects are destroyed in reverse order, so the variables get their old values back before
    // the temporary folder goes away. HOME is replaced twice: the later object restores this
    // folder's path, then the first one restores the original value.
    TempDir home;
    ScopedEnv h("HOME", home.Path());
    // A user can name another desktop folder in user-dirs.dirs under the configuration folder.
    // Pointing the variable into the temporary folder keeps the settings of whoever runs the tests
    // out of the result.
    ScopedEnv x("XDG_CONFIG_HOME", home.File("config"));
    std::filesystem::create_directory(home.File("Desktop"));
    {
        TfrmMain f;
        EXPECT_EQ(f.CurrentDir, home.File("Desktop") + "/");
    }
    // Each new window looks for its folder again. With Desktop gone the home folder is next, and
    // once HOME names a folder that does not exist, the folder of the program is left.
    std::filesystem::remove(home.File("Desktop"));
    {
        TfrmMain f;
        EXPECT_EQ(f.CurrentDir, home.Path() + "/");
    }
    ScopedEnv gone("HOME", home.File("nowhere"));
    {
        TfrmMain f;
        EXPECT_EQ(f.CurrentDir, ExtractFilePath(Application->ExeName()));
        EXPECT_FALSE(f.CurrentDir.empty());
    }
    EXPECT_TRUE(UiTestSeam::TakeMessages().empty());
}

// ---- file dialogs ----

TEST_F(WindowTest, InputBrowseTakesTheFileAndStartsAfresh) {
    WriteFile(dir.File("in.txt"), std::vector<uint8_t>(1234, 'x'));
    const std::string startDir = form->CurrentDir;
    form->bDec = true;
    form->boxOutputFile->SetText(dir.File("old-output"));
    form->boxPassphrase->SetText("pw");
    form->boxConfirmPassphrase->SetText("pw");

    // Cancelled: nothing changes.
    UiTestSeam::QueueFileDialogAnswer(std::nullopt);
    ClickButton(form->btnInputBrowse);
    EXPECT_EQ(form->boxOutputFile->Text(), dir.File("old-output"));
    EXPECT_EQ(form->CurrentDir, startDir);
    EXPECT_TRUE(form->bDec);
    EXPECT_EQ(States(*form), (ButtonStates{false, true}));

    UiTestSeam::QueueFileDialogAnswer(dir.File("in.txt"));
    ClickButton(form->btnInputBrowse);
    const auto dialogs = UiTestSeam::TakeFileDialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    for (const auto& d : dialogs) {
        EXPECT_FALSE(d.Save);
        EXPECT_EQ(d.InitialDir, startDir);
        EXPECT_EQ(d.Filter, "All Files (*.*) |*.*");
        EXPECT_EQ(d.Title, "");
    }
    EXPECT_EQ(form->CurrentDir, dir.Path() + "/");
    EXPECT_EQ(form->boxInputFile->Text(), dir.File("in.txt"));
    EXPECT_EQ(form->dblInputFileSize->Caption(), "1,234 bytes");
    EXPECT_FALSE(form->bEnc);
    EXPECT_FALSE(form->bDec);
    // The output is proposed by the job's naming rule.
    EXPECT_EQ(form->boxOutputFile->Text(), dir.File("in_Encrypted.txt"));
    EXPECT_EQ(form->boxPassphrase->Text(), "");
    EXPECT_EQ(form->boxConfirmPassphrase->Text(), "");
    EXPECT_EQ(States(*form), (ButtonStates{false, false}));

    // The next dialog opens where the file was.
    UiTestSeam::QueueFileDialogAnswer(std::nullopt);
    ClickButton(form->btnInputBrowse);
    EXPECT_EQ(UiTestSeam::TakeFileDialogs().at(0).InitialDir, dir.Path() + "/");
}

TEST_F(WindowTest, OutputBrowseSetsOnlyTheOutputName) {
    const std::string startDir = form->CurrentDir;
    // The folder sub is never created. The chosen name is put in the box as it is, without the
    // folder having to exist.
    UiTestSeam::QueueFileDialogAnswer(dir.File("sub/out.bin"));
    ClickButton(form->btnOutputBrowse);
    EXPECT_EQ(form->boxOutputFile->Text(), dir.File("sub/out.bin"));
    // Unlike the input dialog, choosing an output file leaves the current folder alone, so both
    // recorded save dialogs start in the same place.
    EXPECT_EQ(form->CurrentDir, startDir);
    UiTestSeam::QueueFileDialogAnswer(std::nullopt);
    ClickButton(form->btnOutputBrowse);
    EXPECT_EQ(form->boxOutputFile->Text(), dir.File("sub/out.bin"));
    const auto dialogs = UiTestSeam::TakeFileDialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_TRUE(dialogs[0].Save);
    EXPECT_FALSE(dialogs[0].ConfirmOverwrite) << "the window asks about overwriting itself";
    EXPECT_EQ(dialogs[0].InitialDir, startDir);
    EXPECT_EQ(dialogs[0].Filter, "All Files (*.*) |*.*");
}

TEST_F(WindowTest, ANewInputEmptiesTheProgressBar) {
    WriteFile(dir.File("a"), {1});
    // Moves the bar without running an operation, so that a later 0 can only come from the new
    // input, and an unchanged 50 shows that cancelling left it alone.
    form->Pourcentage(nullptr, 50);
    UiTestSeam::QueueFileDialogAnswer(std::nullopt);
    ClickButton(form->btnInputBrowse);
    EXPECT_EQ(form->Progress->Position(), 50) << "a cancelled dialog changes nothing";
    UiTestSeam::QueueFileDialogAnswer(dir.File("a"));
    ClickButton(form->btnInputBrowse);
    EXPECT_EQ(form->Progress->Position(), 0);

    // A new value, different from 0 and from the 50 before, so that the refused drop and the
    // accepted one can be told apart.
    form->Pourcentage(nullptr, 70);
    DropFiles(*form, CentreOf(*form, form->boxPassphrase), {QString::fromStdString(dir.File("a"))});
    EXPECT_EQ(form->Progress->Position(), 70) << "a refused drop changes nothing";
    DropFiles(*form, CentreOf(*form, form->boxInputFile), {QString::fromStdString(dir.File("a"))});
    EXPECT_EQ(form->Progress->Position(), 0);
    UiTestSeam::TakeFileDialogs();
}

// ---- drops ----

struct DropRow {
    const char* Over;  // control name, or "" for the window's own surface
    bool Accepted;
    QPoint At = {-1, -1};  // where on the control (its centre when not given)
};

// Drops count on the window itself, on the input box, and on the buttons and links placed directly
// on the window. Group boxes, what else they hold and the progress bar refuse them. The group
// boxes need a point of their own because a child covers their centre: that of grpInput is near
// 256, 40, inside boxInputFile, which covers 24 to 48 from the top.
const DropRow kDrops[] = {
    {"", true},
    {"boxInputFile", true},
    {"btnEncrypt", true},
    {"btnDecrypt", true},
    {"btnClose", true},
    {"sWebLabel1", true},
    {"sWebLabel2", true},
    {"grpInput", false, {300, 70}},  // below the edit box, clear of the labels
    {"btnInputBrowse", false},       // drawn on the group box
    {"dblInputFileSize", false},     // likewise
    {"grpOutput", false, {300, 52}},
    {"boxOutputFile", false},
    {"btnOutputBrowse", false},
    {"grpOptions", false, {285, 200}},
    {"lblCipher", false},
    {"cbxCipher", false},
    {"cbxHash", false},
    {"boxPassphrase", false},
    {"boxConfirmPassphrase", false},
    {"Progress", false},
};

TEST_F(WindowTest, DropsOverEachControl) {
    WriteFile(dir.File("Report.PDF"), std::vector<uint8_t>(2048, 'r'));
    const std::string dropped = dir.File("Report.PDF");
    for (const DropRow& row : kDrops) {
        SCOPED_TRACE(*row.Over ? row.Over : "window surface");
        // Each row starts from the same state, because an accepted drop clears the fields and a
        // refused one keeps them. They are filled with values a drop would change, so both
        // outcomes leave a visible trace. With bEnc set, the matching passphrases turn on Encrypt
        // only.
        form->boxInputFile->SetText("");
        form->boxOutputFile->SetText("");
        form->CurrentDir = "/start/";
        form->bEnc = true;
        form->boxPassphrase->SetText("pw");
        form->boxConfirmPassphrase->SetText("pw");
        ASSERT_EQ(States(*form), (ButtonStates{true, false}));

        // A spot of the window that no control covers.
        QPoint at(340, 290);
        if (*row.Over) {
            TControl* over = FindControl(*form, row.Over);
            // A negative x marks a row without a point of its own. A given point is relative to
            // the control and has to be translated to window coordinates, which childAt and
            // DropFiles use here.
            at = row.At.x() < 0 ? CentreOf(*form, over) : over->Widget()->mapTo(form->Widget(), row.At);
            ASSERT_EQ(form->Widget()->childAt(at), over->Widget()) << "the point is over the control itself";
        }
        // The result is true for refused rows too: the drag is let in everywhere, and whether the
        // drop counts shows only in the fields checked below.
        EXPECT_TRUE(DropFiles(*form, at, {QString::fromStdString(dropped)})) << "files may be dragged anywhere";
        if (row.Accepted) {
            EXPECT_EQ(form->boxInputFile->Text(), dropped);
            // _NEW goes before the extension, and the extension is put in small letters while the
            // rest of the name keeps its case: Report.PDF becomes Report_NEW.pdf.
            EXPECT_EQ(form->boxOutputFile->Text(), dir.File("Report_NEW.pdf"));
            EXPECT_EQ(form->CurrentDir, dir.Path() + "/");
            EXPECT_EQ(form->dblInputFileSize->Caption(), "2,048 bytes");
            EXPECT_FALSE(form->bEnc);
            EXPECT_EQ(form->boxPassphrase->Text(), "");
            EXPECT_EQ(form->boxConfirmPassphrase->Text(), "");
            EXPECT_EQ(States(*form), (ButtonStates{false, false}));
        } else {
            EXPECT_EQ(form->boxInputFile->Text(), "");
            EXPECT_EQ(form->boxOutputFile->Text(), "");
            EXPECT_EQ(form->CurrentDir, "/start/");
            EXPECT_TRUE(form->bEnc);
            EXPECT_EQ(form->boxPassphrase->Text(), "pw");
        }
    }
}

TEST_F(WindowTest, DropOfAFileWithoutExtension) {
    WriteFile(dir.File("notes"), std::vector<uint8_t>(7, 'n'));
    std::filesystem::create_directory(dir.File("v1.2"));
    WriteFile(dir.File("v1.2/.profile"), std::vector<uint8_t>(1, 'p'));
    const QPoint over = CentreOf(*form, form->boxInputFile);

    DropFiles(*form, over, {QString::fromStdString(dir.File("notes"))});
    EXPECT_EQ(form->boxInputFile->Text(), dir.File("notes"));
    EXPECT_EQ(form->boxOutputFile->Text(), dir.File("notes_NEW"));
    EXPECT_EQ(form->dblInputFileSize->Caption(), "7 bytes");

    // A dot in a folder name is no extension, nor is the dot of a hidden file.
    DropFiles(*form, over, {QString::fromStdString(dir.File("v1.2/.profile"))});
    EXPECT_EQ(form->boxOutputFile->Text(), dir.File("v1.2/.profile_NEW"));
    EXPECT_EQ(form->CurrentDir, dir.File("v1.2") + "/");
}

// ---- shortcuts, quitting and links ----

// Pixels darker than the face of buttons.
int DarkPixels(const QImage& image) {
    // Lightness runs from 0 for black to 255 for white, so the limit of 100 counts text and lines
    // but not a light button face. Only the difference between two pictures of the same button is
    // meaningful, since borders may be counted too.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 100)
                ++n;
    return n;
}

TEST_F(WindowTest, AccessKeysAreUnderlinedAndPressTheButtons) {
    EXPECT_EQ(form->btnEncrypt->Shortcut(), "Alt+E");
    EXPECT_EQ(form->btnDecrypt->Shortcut(), "Alt+D");
    EXPECT_EQ(form->btnClose->Shortcut(), "Alt+Q");
    // The letter is underlined: the caption is drawn as its text without the mark, plus a line.
    auto* quit = static_cast<QPushButton*>(form->btnClose->Widget());
    // The first picture has to be taken before the text is changed. The text is then set on the Qt
    // widget directly, which also drops the shortcut, and SetCaption puts the mark back. The check
    // after the comparison makes sure that Alt+Q works again for the end of the test.
    const QImage marked = quit->grab().toImage();
    quit->setText("Quit");
    const QImage plain = quit->grab().toImage();
    form->btnClose->SetCaption("&Quit");
    // The margin of 3 pixels keeps small differences in drawing from passing for an underline.
    EXPECT_GT(DarkPixels(marked), DarkPixels(plain) + 3) << "no underline under the access key";
    EXPECT_EQ(form->btnClose->Shortcut(), "Alt+Q");

    // Disabled buttons ignore their keys.
    QTest::keyClick(form->Widget(), Qt::Key_E, Qt::AltModifier);
    QTest::keyClick(form->Widget(), Qt::Key_D, Qt::AltModifier);
    // That nothing happens cannot be waited for with a condition, so events are processed for a
    // fixed time before looking. Pressing either button without an input file would have shown a
    // message, as the next part relies on.
    Pump(300);
    EXPECT_TRUE(UiTestSeam::TakeMessages().empty());

    form->boxPassphrase->SetText("pw");
    form->boxConfirmPassphrase->SetText("pw");
    // With no input file each press ends with the first check's message.
    std::vector<UiTestSeam::ShownMessage> messages;
    // TakeMessages empties the record on each poll, so the messages are gathered in a vector
    // outside the loop. The total must be 1 after Alt+E and 2 after Alt+D, which ties one message
    // to each press.
    for (Qt::Key key : {Qt::Key_E, Qt::Key_D}) {
        QTest::keyClick(form->Widget(), key, Qt::AltModifier);
        ASSERT_TRUE(WaitUntil([&] {
            for (auto& m : UiTestSeam::TakeMessages())
                messages.push_back(m);
            return messages.size() == (key == Qt::Key_E ? 1u : 2u);
        }));
    }
    for (const auto& m : messages)
        EXPECT_EQ(m.Text, "Input filename doesn't exists !\nNo input file name was given");

    QTest::keyClick(form->Widget(), Qt::Key_Q, Qt::AltModifier);
    // The key press closes the window through the event loop, so the test waits for it to
    // disappear. This comes last because the window is no longer usable for the other keys.
    EXPECT_TRUE(WaitUntil([&] { return !form->Visible(); })) << "Alt+Q quits";
}

TEST_F(WindowTest, QuitClosesAtOnceWhenIdle) {
    ClickButton(form->btnClose);
    Pump();
    EXPECT_FALSE(form->Visible());
}

TEST_F(WindowTest, LinkLabelsOpenTheMakersAddress) {
    for (TWebLabel* label : {form->sWebLabel1, form->sWebLabel2}) {
        QWidget* w = label->Widget();
        // Clicks near the left edge at half height, where the text begins, so the point stays on
        // the link however wide the font makes it.
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(4, w->height() / 2));
        Pump();
        // Taking the record empties it, so the second link has to open the address itself and
        // cannot pass on the first one's click.
        EXPECT_EQ(UiTestSeam::TakeOpenedUrls(), std::vector<std::string>{LOCKVANE_MAKER_URL}) << label->Name();
    }
}

}  // namespace
