// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/gui/layout_checks.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "app/uMain.h"

namespace {

// The room a text starting at `area`'s top left has: up to the nearest control to its right on
// the same row and down to the nearest one below it in the same column, within its parent
// (inside a group box's frame).
QRect RoomOf(QWidget* w, const QRect& area) {
    QWidget* parent = w->parentWidget();
    const int frame = parent->isWindow() ? 0 : 2;
    int right = parent->width() - frame;
    int bottom = parent->height() - frame;
    for (QWidget* other : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == w || !other->isVisible())
            continue;
        const QRect o = other->geometry();
        const bool sameRow = o.top() < area.bottom() && o.bottom() > area.top();
        const bool sameColumn = o.left() < area.right() && o.right() > area.left();
        if (sameRow && o.left() > area.left())
            right = std::min(right, o.left());
        if (sameColumn && o.top() > area.top())
            bottom = std::min(bottom, o.top());
    }
    return QRect(QPoint(area.left(), area.top()), QPoint(right - 1, bottom - 1));
}

// Every text a label can show: its own, and for the labels that show values, the widest values.
std::vector<std::string> TextsOf(TfrmMain& Form, TControl* c) {
    if (c == Form.dblInputFileSize)
        return {"999,999,999,999,999 bytes", "no file specified", "file does not exist", "unable to open file"};
    if (c == Form.dblKeySize)
        return {"2048 bits"};
    if (c == Form.dblFormat)
        return {"Records its cipher and hash; detects a wrong passphrase and damage.",
                "Records nothing: decrypting needs this cipher and hash again.",
                "Authenticated file: cipher Rijndael, hash SHA512; 4096 MiB to open",
                "Authenticated file: made by a newer version of Lockvane (format 255)"};
    if (auto* l = dynamic_cast<TLabel*>(c))
        return {l->Caption()};
    if (auto* l = dynamic_cast<TWebLabel*>(c))
        return {l->Caption()};
    return {};
}

}  // namespace

void ExpectLayoutFits(TfrmMain& Form) {
    for (int i = 0; i < Form.ComponentCount(); ++i) {
        auto* c = dynamic_cast<TControl*>(Form.Components(i));
        if (!c)
            continue;
        SCOPED_TRACE(c->Name());
        QWidget* w = c->Widget();
        // Inside its parent.
        const QRect parent = w->parentWidget()->rect();
        EXPECT_TRUE(parent.contains(w->geometry())) << "geometry leaves the parent";
        if (qobject_cast<QLabel*>(w)) {
            // No text runs into the control beside or below it, nor out of its group.
            const QFontMetrics fm(w->font());
            for (const std::string& text : TextsOf(Form, c)) {
                // Across: the advance of the text. Down: to the lowest ink below its baseline.
                const QString t = QString::fromStdString(text);
                const int ink = fm.ascent() + std::max(0, fm.tightBoundingRect(t).bottom()) + 1;
                const QRect needed(w->x(), w->y(), fm.horizontalAdvance(t), ink);
                const QRect room = RoomOf(w, needed);
                EXPECT_LE(needed.right(), room.right()) << '"' << text << "\" is wider than its room";
                EXPECT_LE(needed.bottom(), room.bottom()) << '"' << text << "\" is taller than its room";
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            EXPECT_LT(group->fontMetrics().horizontalAdvance(group->title()) + 24, group->width());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int j = 0; j < combo->count(); ++j)
                EXPECT_LT(combo->fontMetrics().horizontalAdvance(combo->itemText(j)) + 32, combo->width())
                    << combo->itemText(j).toStdString();
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            const int image = button->icon().isNull() ? 0 : button->iconSize().width();
            if (button->text().isEmpty()) {
                EXPECT_LE(image, button->width());
            } else {
                const int text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
                EXPECT_LE(8 + image + 6 + text, button->width());
            }
        }
    }
}
