// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/Controls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QHeaderView>
#include <QTreeWidget>
#include <QStyle>
#include <QStyleOption>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <vector>

#include "platform/Utf8.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/SvgIcon.h"
#include "platform/ui/TestSeam.h"

namespace {

// The key under which Register stores a control's address on its widget; ControlOfWidget reads it
// and ~TControl clears it.
constexpr const char* kControlProperty = "lockvane.control";

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string S(const QString& s) {
    return s.toStdString();
}

// Calls a function when the widget it watches loses focus to another widget of its window
// (not when the whole window is deactivated or a popup opens).
class FocusOutFilter : public QObject {
public:
    // The parent owns the filter. TEdit passes the watched line edit itself, so the filter and the
    // callback it holds go away together with the widget.
    FocusOutFilter(QObject* parent, std::function<void()> onExit) : QObject(parent), fOnExit(std::move(onExit)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                fOnExit();
        }
        // The event is passed on even after fOnExit has run, so the widget still does its own
        // focus-out work, such as hiding the cursor.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> fOnExit;
};

// Asks the form before the window closes.
class CloseFilter : public QObject {
public:
    CloseFilter(QObject* parent, TForm* form) : QObject(parent), fForm(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Other events pass through untouched. For a close, ignoring the event leaves the window
        // open, and returning true keeps the event from reaching the widget, whose default
        // handling would accept it.
        if (event->type() == QEvent::Close && watched == parent()) {
            if (!fForm->CloseQuery()) {
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TForm* fForm;
};

// The text of a caption without its access-key marks: "&Encrypt" reads "Encrypt", "&&" one "&".
QString WithoutAccessKeys(const QString& caption) {
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // The mark is skipped and the character after it is copied unexamined, which is how "a&&b"
        // becomes "a&b": the first mark is dropped, the second copied as text. A lone mark at the
        // very end has nothing to announce and is kept.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
}

// A flat button: no frame until the pointer is over it or the keyboard is on it, an image and a
// caption on one line, the caption's access key underlined as the style wants it.
class FlatButton : public QPushButton {
public:
    // The button starts outside the focus chain; SetTabStop on its control brings it in. WA_Hover
    // makes the toolkit repaint when the pointer enters or leaves, which paintEvent needs in order
    // to show and remove the frame.
    explicit FlatButton(QWidget* parent) : QPushButton(parent) {
        setFlat(true);
        setAutoDefault(false);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
    }

    // The size is kept apart from the icon because paintEvent lays out the image itself, as a
    // square of this side.
    void SetSvg(const QString& resource, int size) {
        fIconSize = size;
        setIcon(SvgIcon(resource));
        setIconSize(QSize(size, size));
        update();
    }
    void SetLeftAligned(bool value) {
        fLeftAligned = value;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOption opt;
        opt.initFrom(this);
        const bool focused = hasFocus();
        // A disabled button never shows the raised or sunken panel, whatever the pointer does.
        const bool hot = isEnabled() && (underMouse() || isDown() || focused);
        if (hot) {
            opt.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
            opt.state |= QStyle::State_AutoRaise;
            style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p, this);
        }
        if (focused) {
            QStyleOptionFocusRect frame;
            frame.initFrom(this);
            frame.rect = rect().adjusted(2, 2, -2, -2);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &p, this);
        }
        const QRect area = rect().adjusted(4, 0, -4, 0);
        const QString caption = text();
        const int mnemonic =
            style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, this) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const int gap = caption.isEmpty() ? 0 : 6;
        // Measured with TextShowMnemonic so that the "&" marks take no width, whether or not the
        // style underlines the access key at the moment.
        const int textWidth = caption.isEmpty() ? 0 : fontMetrics().size(Qt::TextShowMnemonic, caption).width();
        const int iconWidth = icon().isNull() ? 0 : fIconSize;
        // Image, gap and text are centred as one block. In a button 100 wide with a 16-pixel image
        // and 40 pixels of text the block is 16 + 6 + 40 = 62, so the image starts at 19 and the
        // text at 19 + 22 = 41.
        int x = fLeftAligned ? area.left() : (width() - (iconWidth + gap + textWidth)) / 2;
        // While the button is held down, image and text move one pixel right and down together, so
        // it looks pressed.
        const int shift = isDown() ? 1 : 0;
        if (iconWidth > 0) {
            const QRect iconRect(x + shift, (height() - fIconSize) / 2 + shift, fIconSize, fIconSize);
            icon().paint(&p, iconRect, Qt::AlignCenter, mode);
            x += iconWidth + gap;
        }
        if (!caption.isEmpty()) {
            const QRect textRect(x + shift, shift, rect().right() - x, height());
            style()->drawItemText(&p, textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | mnemonic,
                                  palette(), isEnabled(), caption, QPalette::ButtonText);
        }
    }

    // With the keyboard on it, Enter presses the button as Space does.
    void keyPressEvent(QKeyEvent* event) override {
        // Auto-repeat is excluded so that holding the key down does not click again and again.
        // Whatever is not taken here goes to the base class, which handles Space.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat() &&
            event->modifiers() == Qt::NoModifier) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }

private:
    int fIconSize = 0;
    bool fLeftAligned = false;
};

// A link label: the link opens on a click, or with Enter or Space while the keyboard is on the
// label, which then shows a focus frame. The toolkit's own keyboard walk through links is not
// used: it takes Tab presses of its own and can keep the focus from leaving the label.
class WebLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat() &&
            event->modifiers() == Qt::NoModifier) {
            // The link text sent along is empty because the slot TWebLabel connects takes no
            // argument: it opens the address stored in the control. Mouse, keyboard and assistive
            // technology thus end in the same place.
            emit linkActivated(QString());
            return;
        }
        QLabel::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent* event) override {
        // The label is painted first so that the focus frame lies on top of the text.
        QLabel::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter p(this);
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &p, this);
    }
};

// A link label as assistive technology sees it: a link, named by its text, described by its
// address, that can be pressed.
class WebLabelAccessible : public QAccessibleWidget {
public:
    explicit WebLabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    // Name and description are read from the widget's accessible name and tooltip, which
    // TWebLabel::Update sets. Changing what the tooltip holds therefore changes what a screen
    // reader announces.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        if (t == QAccessible::Description)
            return widget()->toolTip();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return QStringList(pressAction()) << QAccessibleWidget::actionNames(); }
    // Pressing emits the same signal as a click on the link; other actions, such as setting the
    // focus, stay with the base class.
    void doAction(const QString& action) override {
        if (action == pressAction())
            emit static_cast<QLabel*>(widget())->linkActivated(QString());
        else
            QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        return action == pressAction() ? QStringList(QStringLiteral("Return")) : QStringList();
    }
};

// WebLabel declares no meta-object of its own, so Qt knows it by the class name "QLabel". The
// dynamic_cast then tells it from ordinary labels, for which null lets the toolkit use its
// standard interface.
QAccessibleInterface* WebLabelAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QLabel"))
        if (auto* label = dynamic_cast<WebLabel*>(object))
            return new WebLabelAccessible(label);
    return nullptr;
}

QWidget* ParentWidget(TWinControl* parent) {
    return parent ? parent->Widget() : nullptr;
}

// The address is stored as a TControl pointer turned into an integer and must be read back as
// exactly that type. The property does not own the control.
void Register(QWidget* w, TControl* c) {
    w->setProperty(kControlProperty, QVariant::fromValue(reinterpret_cast<quintptr>(c)));
}

}  // namespace

// ---- lookup between widgets and controls ----

TControl* ControlOfWidget(const QWidget* Widget) {
    // Null for a null widget, for one that belongs to no control (such as the inner parts of a
    // list), and for one whose control is being destroyed.
    if (!Widget)
        return nullptr;
    const QVariant v = Widget->property(kControlProperty);
    return v.isValid() ? reinterpret_cast<TControl*>(v.value<quintptr>()) : nullptr;
}

TForm* FormOfWidget(const QWidget* Widget) {
    if (!Widget)
        return nullptr;
    // Goes by the top-level window the widget sits in, so any depth of nesting works. If that
    // window is not a TForm, the cast gives null.
    return dynamic_cast<TForm*>(ControlOfWidget(Widget->window()));
}

class TControlData {
public:
    // Becomes null by itself when the toolkit deletes the widget, as happens when a parent widget
    // goes before the control. That is why the methods of TControl test Widget() before using it.
    QPointer<QWidget> Widget;
};

// ---- TControl ----

TControl::TControl(TComponent* AOwner, TWinControl* AParent, QWidget* Widget)
    : TComponent(AOwner), fParent(AParent), fData(new TControlData) {
    fData->Widget = Widget;
    Register(Widget, this);
}

TControl::~TControl() {
    // The widget may already have gone with its parent. Otherwise the property is cleared first,
    // so that lookups during the deletion do not find a half-destroyed control, and signals are
    // blocked because the connected lambdas hold this control's address.
    if (QWidget* w = fData->Widget.data()) {
        w->setProperty(kControlProperty, QVariant());
        w->blockSignals(true);
        delete w;
    }
    delete fData;
}

QWidget* TControl::Widget() const {
    return fData->Widget.data();
}

bool TControl::Enabled() const {
    QWidget* w = Widget();
    // WA_ForceDisabled marks a widget that was itself disabled, not one that is disabled through
    // its parent. An edit in a disabled group box gives true here and false from
    // EffectivelyEnabled.
    return w && !w->testAttribute(Qt::WA_ForceDisabled);
}

void TControl::SetEnabled(bool Value) {
    if (QWidget* w = Widget())
        w->setEnabled(Value);
}

bool TControl::EffectivelyEnabled() const {
    QWidget* w = Widget();
    return w && w->isEnabled();
}

bool TControl::Visible() const {
    QWidget* w = Widget();
    // Also false while the window around the control is not shown, even if the control itself was
    // never hidden.
    return w && w->isVisible();
}

void TControl::SetVisible(bool Value) {
    if (QWidget* w = Widget())
        w->setVisible(Value);
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
    if (QWidget* w = Widget())
        w->setGeometry(Left, Top, Width, Height);
}

void TControl::SetTopLeft(int Left, int Top) {
    if (QWidget* w = Widget())
        w->move(Left, Top);
}

int TControl::Left() const {
    return Widget() ? Widget()->x() : 0;
}
int TControl::Top() const {
    return Widget() ? Widget()->y() : 0;
}
int TControl::Width() const {
    return Widget() ? Widget()->width() : 0;
}
int TControl::Height() const {
    return Widget() ? Widget()->height() : 0;
}

void TControl::SetAccessibleName(const std::string& Name) {
    if (QWidget* w = Widget())
        w->setAccessibleName(Q(Name));
}

std::string TControl::AccessibleName() const {
    return Widget() ? S(Widget()->accessibleName()) : std::string();
}

void TControl::SetTabStop(bool Value) {
    if (QWidget* w = Widget())
        w->setFocusPolicy(Value ? Qt::TabFocus : Qt::NoFocus);
}

bool TControl::TabStop() const {
    return Widget() && (Widget()->focusPolicy() & Qt::TabFocus);
}

TPoint TControl::ClientToScreen(TPoint P) const {
    if (!Widget())
        return P;
    const QPoint g = Widget()->mapToGlobal(QPoint(P.X, P.Y));
    return {g.x(), g.y()};
}

TPoint TControl::ScreenToClient(TPoint P) const {
    if (!Widget())
        return P;
    const QPoint l = Widget()->mapFromGlobal(QPoint(P.X, P.Y));
    return {l.x(), l.y()};
}

// ---- TWinControl ----

bool TWinControl::Focused() const {
    return Widget() && Widget()->hasFocus();
}

void TWinControl::SetFocus() {
    if (Widget())
        Widget()->setFocus(Qt::OtherFocusReason);
}

// ---- TForm ----

TForm::TForm(TComponent* AOwner)
    : TWinControl(
          AOwner, nullptr,
          new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)) {
    Widget()->installEventFilter(new CloseFilter(Widget(), this));
    // Escape anywhere in the window; a question or an open list takes its own Escape first.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), Widget());
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, Widget(), [this] {
        if (OnEscape)
            OnEscape(this);
    });
}

TForm::~TForm() {
    // Nothing the toolkit does while the window is torn down may reach a handler of the derived
    // window, which is already gone.
    ReleaseHandlers();
    // The form's own controls are silenced while their widgets still exist; ~TControl deletes the
    // window only after this body has finished.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Components(i)))
            c->ReleaseHandlers();
    if (QWidget* w = Widget()) {
        // The search goes through all levels, so inner widgets that belong to no control are
        // silenced too.
        for (QWidget* child : w->findChildren<QWidget*>())
            child->blockSignals(true);
    }
}

void TForm::ReleaseHandlers() {
    OnCloseQuery = nullptr;
    OnEscape = nullptr;
}

std::string TForm::Caption() const {
    return S(Widget()->windowTitle());
}
void TForm::SetCaption(const std::string& Value) {
    Widget()->setWindowTitle(Q(Value));
}

void TForm::SetClientSize(int Width, int Height) {
    // A fixed size also keeps the user from resizing the window. Show needs it set beforehand,
    // since it centres the window by its current size.
    Widget()->setFixedSize(Width, Height);
}

void TForm::SetFont(const std::string& Family, int PixelHeight) {
    QFont f(Q(Family));
    // The size is in pixels, not points, so text does not grow with the screen's font resolution
    // and keeps to the fixed layout. Child widgets inherit the font unless they set their own.
    f.setPixelSize(PixelHeight);
    Widget()->setFont(f);
}

void TForm::UseButtonFaceColour() {
    Widget()->setBackgroundRole(QPalette::Button);
    Widget()->setAutoFillBackground(true);
}

void TForm::SetAcceptFiles(bool Value) {
    // Both steps are needed: the toolkit sends drag events only to widgets that accept drops, and
    // the application's event filter asks the form's AcceptFiles() before it takes them.
    fAcceptFiles = Value;
    Widget()->setAcceptDrops(Value);
}

TControl* TForm::ActiveControl() const {
    // The focus widget is remembered per window, so this also gives an answer while another window
    // is active.
    QWidget* focused = Widget()->focusWidget();
    // The inner widgets of a control (a list's own parts) stand for the control.
    for (QWidget* w = focused; w && w != Widget(); w = w->parentWidget())
        if (TControl* c = ControlOfWidget(w))
            return c;
    return nullptr;
}

void TForm::SetActiveControl(TControl* Control) {
    if (Control && Control->Widget())
        Control->Widget()->setFocus(Qt::OtherFocusReason);
}

void TForm::ApplyTabOrder(std::initializer_list<TControl*> Then) {
    std::vector<QWidget*> chain;
    // Walks the containers depth first. With group G at order 0 holding C and D, and edit A at
    // order 1 on the form, the chain is C, D, A. A control with a negative order is left out
    // together with everything inside it.
    std::function<void(TWinControl*)> visit = [&](TWinControl* container) {
        std::vector<TWinControl*> children;
        for (int i = 0; i < ComponentCount(); ++i) {
            auto* c = dynamic_cast<TWinControl*>(Components(i));
            if (c && c->Parent() == container && c->TabOrder() >= 0)
                children.push_back(c);
        }
        // The sort is stable, so controls with the same order stay in the sequence in which the
        // form lists its components.
        std::stable_sort(children.begin(), children.end(),
                         [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
        for (TWinControl* c : children) {
            // A container that takes no Tab focus, such as a group box, is not a stop itself, but
            // its children are still visited.
            if (c->Widget()->focusPolicy() & Qt::TabFocus)
                chain.push_back(c->Widget());
            visit(c);
        }
    };
    visit(this);
    // The walk sees only TWinControl descendants. Flat buttons and web labels are graphic controls
    // and get a place in the chain only through this list, after all the others.
    for (TControl* c : Then)
        if (c->TabStop())
            chain.push_back(c->Widget());
    // Links neighbours pairwise; a chain of one widget or none needs no link. The order is worked
    // out once, so later changes to tab orders or tab stops need another call.
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TForm::Show() {
    QWidget* w = Widget();
    // Only the first showing centres the window; after that it stays where the user left it. On an
    // available area of 1920 by 1040 at the origin the centre is (959, 519), so a window of 600 by
    // 400 goes to (659, 319).
    if (!fShownOnce) {
        fShownOnce = true;
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect avail = screen->availableGeometry();
            w->move(avail.center() - QPoint(w->width() / 2, w->height() / 2));
        }
    }
    w->show();
    w->activateWindow();
}

void TForm::Close() {
    Widget()->close();
}

void TForm::CallLater(int Milliseconds, std::function<void()> Call) {
    QTimer::singleShot(Milliseconds, Widget(), std::move(Call));
}

bool TForm::IsActiveWindow() const {
    return Widget()->isActiveWindow();
}

void TForm::BringToFront(const std::string& ActivationToken) {
    QWidget* w = Widget();
    // A Wayland compositor lets a window take the keyboard only with the token the session gave
    // the start that asked for it; the platform plugin reads it from the environment.
    if (!ActivationToken.empty() && QGuiApplication::platformName() == QLatin1String("wayland"))
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(ActivationToken));
    if (w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
}

bool TForm::CloseQuery() {
    // Without a handler the window may close; a handler keeps it open by setting the flag to
    // false.
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(AOwner, AParent, new QGroupBox(ParentWidget(AParent))) {}

std::string TGroupBox::Caption() const {
    return S(static_cast<QGroupBox*>(Widget())->title());
}
void TGroupBox::SetCaption(const std::string& Value) {
    static_cast<QGroupBox*>(Widget())->setTitle(Q(Value));
}

// ---- TEdit ----

TEdit::TEdit(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(AOwner, AParent, new QLineEdit(ParentWidget(AParent))) {
    auto* e = static_cast<QLineEdit*>(Widget());
    // Unlike the choice in a combo box, a text changed by program also raises OnChange, so a
    // handler that calls SetText on its own edit is entered again if the text differs.
    QObject::connect(e, &QLineEdit::textChanged, e, [this] {
        if (OnChange)
            OnChange(this);
    });
    e->installEventFilter(new FocusOutFilter(e, [this] {
        if (OnExit)
            OnExit(this);
    }));
    QObject::connect(e, &QLineEdit::returnPressed, e, [this] {
        if (OnReturn)
            OnReturn(this);
    });
}

// The connections stay in place; the lambdas find the callbacks empty and do nothing.
void TEdit::ReleaseHandlers() {
    OnChange = nullptr;
    OnExit = nullptr;
    OnReturn = nullptr;
}

namespace {

// Bytes that are not valid UTF-8 as readable text: UTF-8 characters as themselves, any other
// byte as its Windows-1252 character (the encoding most such names come from), or U+FFFD for the
// five bytes that have none.
std::u16string ReadableBytes(const std::string& Bytes) {
    static const char16_t kHigh[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                       0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::u16string out;
    for (size_t i = 0; i < Bytes.size();) {
        uint32_t c = 0;
        size_t length = DecodeUtf8Sequence(Bytes, i, c);
        if (length == 0) {
            const auto b = static_cast<unsigned char>(Bytes[i]);
            c = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
            length = 1;
        }
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}

}  // namespace

std::string TEdit::Text() const {
    const QString shown = static_cast<QLineEdit*>(Widget())->text();
    if (!fShown.empty() && shown == QStringView(fShown.data(), static_cast<qsizetype>(fShown.size())))
        return fBytes;
    return S(shown);
}
void TEdit::SetText(const std::string& Value) {
    // Remembered before the box changes: its change handlers may already ask for the text.
    if (IsValidUtf8(Value)) {
        fBytes.clear();
        fShown.clear();
        static_cast<QLineEdit*>(Widget())->setText(Q(Value));
        return;
    }
    fBytes = Value;
    fShown = ReadableBytes(Value);
    static_cast<QLineEdit*>(Widget())->setText(
        QString::fromUtf16(fShown.data(), static_cast<qsizetype>(fShown.size())));
}

std::u16string TEdit::WideText() const {
    const QString t = static_cast<QLineEdit*>(Widget())->text();
    // The length is passed explicitly, so a null character inside the text does not cut it short.
    // It counts UTF-16 units: a character outside the basic plane takes two.
    return std::u16string(reinterpret_cast<const char16_t*>(t.utf16()), static_cast<size_t>(t.size()));
}

void TEdit::SetWideText(const std::u16string& Value) {
    fBytes.clear();
    fShown.clear();
    static_cast<QLineEdit*>(Widget())->setText(QString::fromUtf16(Value.data(), static_cast<qsizetype>(Value.size())));
}

void TEdit::SetPasswordMode(bool Value) {
    static_cast<QLineEdit*>(Widget())->setEchoMode(Value ? QLineEdit::Password : QLineEdit::Normal);
}

bool TEdit::PasswordMode() const {
    return static_cast<QLineEdit*>(Widget())->echoMode() == QLineEdit::Password;
}

// ---- TComboBox ----

TComboBox::TComboBox(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(AOwner, AParent, new QComboBox(ParentWidget(AParent))) {
    auto* c = static_cast<QComboBox*>(Widget());
    c->setEditable(false);
    c->setInsertPolicy(QComboBox::NoInsert);
    // Only a choice made by the user raises OnChange; selecting by program does not.
    QObject::connect(c, &QComboBox::activated, c, [this] {
        if (OnChange)
            OnChange(this);
    });
}

void TComboBox::ReleaseHandlers() {
    OnChange = nullptr;
}

// Returns the place of the new entry, which holds only until another entry is inserted before it.
// The object is kept as a bare address, so its owner must keep it alive as long as the entry is
// used.
int TComboBox::AddItem(const std::string& Text, TComponent* Object) {
    auto* c = static_cast<QComboBox*>(Widget());
    const QString t = Q(Text);
    // After every entry that sorts before or equal to the new one, so equal entries keep the
    // order in which they were added.
    int lo = 0, hi = c->count();
    // Needs the entries to be in case-insensitive order already, which holds while they are added
    // through here. Adding "Carl" to "Bob", "carl", "Dave": the middle, 1, compares equal, so lo
    // is 2; then "Dave" sorts after it, so hi is 2, and the entry goes in at 2.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (QString::compare(c->itemText(mid), t, Qt::CaseInsensitive) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // An insertion can change the current index, since the first entry of an empty box becomes
    // current; the box sends no signals about it.
    const QSignalBlocker block(c);
    c->insertItem(lo, t, QVariant::fromValue(reinterpret_cast<quintptr>(Object)));
    return lo;
}

int TComboBox::Count() const {
    return static_cast<QComboBox*>(Widget())->count();
}
std::string TComboBox::ItemText(int Index) const {
    return S(static_cast<QComboBox*>(Widget())->itemText(Index));
}

TComponent* TComboBox::ItemObject(int Index) const {
    auto* c = static_cast<QComboBox*>(Widget());
    // An index of -1, which ItemIndex gives when nothing is selected, ends here as null.
    if (Index < 0 || Index >= c->count())
        return nullptr;
    return reinterpret_cast<TComponent*>(c->itemData(Index).value<quintptr>());
}

int TComboBox::ItemIndex() const {
    return static_cast<QComboBox*>(Widget())->currentIndex();
}
void TComboBox::SetItemIndex(int Index) {
    static_cast<QComboBox*>(Widget())->setCurrentIndex(Index);
}

void TComboBox::Clear() {
    auto* c = static_cast<QComboBox*>(Widget());
    const QSignalBlocker block(c);
    c->clear();
}

// ---- TLabel ----

TLabel::TLabel(TComponent* AOwner, TWinControl* AParent)
    : TGraphicControl(AOwner, AParent, new QLabel(ParentWidget(AParent))) {
    auto* l = static_cast<QLabel*>(Widget());
    // Captions are shown literally, so a file name with "<" in it is not taken for markup.
    l->setTextFormat(Qt::PlainText);
    l->setFocusPolicy(Qt::NoFocus);
}

std::string TLabel::Caption() const {
    return S(static_cast<QLabel*>(Widget())->text());
}

void TLabel::SetCaption(const std::string& Value) {
    auto* l = static_cast<QLabel*>(Widget());
    l->setText(Q(Value));
    // The label takes the size of its new text, replacing a width or height set earlier with
    // SetBounds.
    l->adjustSize();
    UpdateAccessibleName();
}

void TLabel::SetAccessiblePrefix(const std::string& Prefix) {
    fAccessiblePrefix = Prefix;
    UpdateAccessibleName();
}

void TLabel::SetFocusControl(TWinControl* Control) {
    static_cast<QLabel*>(Widget())->setBuddy(Control ? Control->Widget() : nullptr);
}

void TLabel::SetWordWrap(int Width) {
    auto* l = static_cast<QLabel*>(Widget());
    l->setWordWrap(true);
    l->setFixedWidth(Width);
    l->adjustSize();
}

void TLabel::UpdateAccessibleName() {
    // Joins prefix and caption, so "Size" and "12 MB" read as "Size 12 MB". Without a prefix the
    // accessible name is left alone, and one set by SetAccessibleName stays.
    if (!fAccessiblePrefix.empty())
        SetAccessibleName(fAccessiblePrefix + " " + Caption());
}

// ---- TProgressBar ----

TProgressBar::TProgressBar(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(AOwner, AParent, new QProgressBar(ParentWidget(AParent))) {
    auto* p = static_cast<QProgressBar*>(Widget());
    p->setRange(0, 100);
    p->setValue(0);
    p->setTextVisible(false);
    p->setFocusPolicy(Qt::NoFocus);
}

void TProgressBar::SetRange(int Min, int Max) {
    static_cast<QProgressBar*>(Widget())->setRange(Min, Max);
}
int TProgressBar::Position() const {
    return static_cast<QProgressBar*>(Widget())->value();
}

void TProgressBar::SetPosition(int Value) {
    // Runs on the calling thread, with the value as given and before the bar has changed.
    UiTestSeamInternal::NotifyProgress(*this, Value);
    auto* p = static_cast<QProgressBar*>(Widget());
    if (!p)
        return;
    // On the window thread the value counts at once. From a worker it is only queued, so
    // Position() shows the old value until the window thread handles its messages.
    if (QThread::currentThread() == p->thread()) {
        p->setValue(Value);
        return;
    }
    // Queued calls from one thread run in the order they were queued; a call whose bar has
    // been destroyed in the meantime is dropped.
    QMetaObject::invokeMethod(
        p, [p, Value] { p->setValue(Value); }, Qt::QueuedConnection);
}

// ---- TLevelBar ----

TLevelBar::TLevelBar(TComponent* AOwner, TWinControl* AParent, int Levels)
    : TWinControl(AOwner, AParent, new QProgressBar(ParentWidget(AParent))), fLevels(Levels) {
    auto* p = static_cast<QProgressBar*>(Widget());
    p->setRange(0, Levels);
    p->setValue(0);
    p->setTextVisible(false);
    p->setFocusPolicy(Qt::NoFocus);
}

int TLevelBar::Level() const {
    return static_cast<QProgressBar*>(Widget())->value();
}

void TLevelBar::SetLevel(int Value) {
    auto* p = static_cast<QProgressBar*>(Widget());
    Value = std::clamp(Value, 0, fLevels);
    p->setValue(Value);
    // Red through amber to green.
    const int hue = fLevels > 0 ? 120 * Value / fLevels : 0;
    QPalette palette = p->palette();
    palette.setColor(QPalette::Highlight, QColor::fromHsv(hue, 200, 200));
    p->setPalette(palette);
}

// ---- TListView ----

TListView::TListView(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(AOwner, AParent, new QTreeWidget(ParentWidget(AParent))) {
    auto* t = static_cast<QTreeWidget*>(Widget());
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setTextElideMode(Qt::ElideMiddle);
    t->setFocusPolicy(Qt::StrongFocus);
}

void TListView::SetColumns(std::initializer_list<std::pair<std::string, int>> Columns) {
    auto* t = static_cast<QTreeWidget*>(Widget());
    QStringList captions;
    for (const auto& c : Columns)
        captions << Q(c.first);
    t->setColumnCount(static_cast<int>(captions.size()));
    t->setHeaderLabels(captions);
    int i = 0;
    for (const auto& c : Columns)
        t->setColumnWidth(i++, c.second);
    t->header()->setStretchLastSection(true);
}

int TListView::ColumnCount() const {
    return static_cast<QTreeWidget*>(Widget())->columnCount();
}

std::string TListView::ColumnCaption(int Column) const {
    return S(static_cast<QTreeWidget*>(Widget())->headerItem()->text(Column));
}

int TListView::AddRow(const std::vector<std::string>& Cells) {
    auto* t = static_cast<QTreeWidget*>(Widget());
    auto* item = new QTreeWidgetItem(t);
    for (size_t i = 0; i < Cells.size(); ++i) {
        item->setText(static_cast<int>(i), Q(Cells[i]));
        item->setToolTip(static_cast<int>(i), Q(Cells[i]));
    }
    return t->topLevelItemCount() - 1;
}

int TListView::RowCount() const {
    return static_cast<QTreeWidget*>(Widget())->topLevelItemCount();
}

void TListView::Clear() {
    static_cast<QTreeWidget*>(Widget())->clear();
}

std::string TListView::Cell(int Row, int Column) const {
    QTreeWidgetItem* item = static_cast<QTreeWidget*>(Widget())->topLevelItem(Row);
    return item ? S(item->text(Column)) : std::string();
}

void TListView::SetCell(int Row, int Column, const std::string& Text) {
    if (QTreeWidgetItem* item = static_cast<QTreeWidget*>(Widget())->topLevelItem(Row)) {
        item->setText(Column, Q(Text));
        item->setToolTip(Column, Q(Text));
    }
}

void TListView::ShowRow(int Row) {
    auto* t = static_cast<QTreeWidget*>(Widget());
    if (QTreeWidgetItem* item = t->topLevelItem(Row))
        t->scrollToItem(item);
}

// ---- TFlatButton ----

TFlatButton::TFlatButton(TComponent* AOwner, TWinControl* AParent)
    : TGraphicControl(AOwner, AParent, new FlatButton(ParentWidget(AParent))) {
    auto* b = static_cast<FlatButton*>(Widget());
    // A mouse click, the access key, Enter, Space and Click() all arrive through this one signal.
    QObject::connect(b, &QAbstractButton::clicked, b, [this] {
        if (OnClick)
            OnClick(this);
    });
}

void TFlatButton::ReleaseHandlers() {
    OnClick = nullptr;
}

std::string TFlatButton::Caption() const {
    return S(static_cast<FlatButton*>(Widget())->text());
}

void TFlatButton::SetCaption(const std::string& Value) {
    auto* b = static_cast<FlatButton*>(Widget());
    // The text brings its access key as the button's shortcut.
    b->setText(Q(Value));
    // A name that is already there is kept, so one chosen with SetAccessibleName is not
    // overwritten by the caption.
    if (b->accessibleName().isEmpty())
        b->setAccessibleName(WithoutAccessKeys(Q(Value)));
}

void TFlatButton::SetImage(const std::string& Resource, int Size) {
    static_cast<FlatButton*>(Widget())->SetSvg(Q(Resource), Size);
}

bool TFlatButton::HasImage() const {
    return !static_cast<FlatButton*>(Widget())->icon().isNull();
}

void TFlatButton::SetCaptionLeftAligned(bool Value) {
    static_cast<FlatButton*>(Widget())->SetLeftAligned(Value);
}

std::string TFlatButton::Shortcut() const {
    // The portable form does not depend on the user's language: the caption "&Encrypt" gives
    // "Alt+E".
    return S(static_cast<FlatButton*>(Widget())->shortcut().toString(QKeySequence::PortableText));
}

void TFlatButton::Click() {
    auto* b = static_cast<FlatButton*>(Widget());
    if (b->isEnabled())
        b->click();
}

// ---- TWebLabel ----

TWebLabel::TWebLabel(TComponent* AOwner, TWinControl* AParent)
    : TGraphicControl(AOwner, AParent, new WebLabel(ParentWidget(AParent))) {
    // The initialiser of a static local runs once, so the factory is installed with the first web
    // label and not again for later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(WebLabelAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    auto* l = static_cast<QLabel*>(Widget());
    l->setTextFormat(Qt::RichText);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The toolkit must not open the link itself: the click has to come out as linkActivated and go
    // through OpenURL, where the test seam can catch it.
    l->setOpenExternalLinks(false);
    l->setFocusPolicy(Qt::NoFocus);
    QObject::connect(l, &QLabel::linkActivated, l, [this] { OpenURL(fURL); });
}

std::string TWebLabel::Caption() const {
    return fCaption;
}

void TWebLabel::SetCaption(const std::string& Value) {
    fCaption = Value;
    Update();
}

void TWebLabel::SetURL(const std::string& Value) {
    fURL = Value;
    Update();
}

void TWebLabel::Update() {
    auto* l = static_cast<QLabel*>(Widget());
    // Both parts are escaped, so a quote or "<" cannot end the attribute or start a tag. The two
    // values go into one arg call, which fills them in a single pass; with chained calls, a "%20"
    // in the address would be taken for a place marker.
    l->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(Q(fURL).toHtmlEscaped(), Q(fCaption).toHtmlEscaped()));
    l->setToolTip(Q(fURL));
    l->setAccessibleName(Q(fCaption));
    l->adjustSize();
}

// ---- lookup and links ----

TWinControl* ControlAtScreenPoint(TPoint ScreenPoint) {
    for (QWidget* w = QApplication::widgetAt(ScreenPoint.X, ScreenPoint.Y); w; w = w->parentWidget()) {
        if (auto* c = ControlOfWidget(w); c && c->IsWindowed())
            return static_cast<TWinControl*>(c);
        if (w->isWindow())
            break;
    }
    return nullptr;
}

void OpenURL(const std::string& URL) {
    // When the test seam takes the address, the desktop is not asked to open anything.
    if (UiTestSeamInternal::RecordUrl(URL))
        return;
    QDesktopServices::openUrl(QUrl(Q(URL)));
}
