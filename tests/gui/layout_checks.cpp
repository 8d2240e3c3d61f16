#include "tests/gui/layout_checks.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "app/uMain.h"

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
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_GE(w->width(), label->sizeHint().width()) << "a label is clipped";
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
                EXPECT_LE(8 + image + 6 + button->fontMetrics().horizontalAdvance(button->text()), button->width());
            }
        }
    }
    // A label and the value beside it do not run into each other.
    auto right = [](TControl* c) { return c->Left() + c->Widget()->sizeHint().width(); };
    EXPECT_LT(right(Form.lblInputFileSize), Form.dblInputFileSize->Left());
    EXPECT_LT(right(Form.lblKeySize), Form.dblKeySize->Left());
    // The longest values still fit their group.
    const QFontMetrics fm(Form.dblInputFileSize->Widget()->font());
    EXPECT_LT(Form.dblInputFileSize->Left() + fm.horizontalAdvance(QStringLiteral("999,999,999,999,999 bytes")),
              Form.grpInput->Width());
    EXPECT_LT(Form.dblKeySize->Left() + fm.horizontalAdvance(QStringLiteral("2048 bits")), Form.grpOptions->Width());
}
