// SPDX-License-Identifier: GPL-3.0-or-later
// Between the toolkit's widgets and our controls; used inside platform/ui only.
#pragma once

class QWidget;
class TControl;
class TForm;

// The control a widget stands for, or null for the toolkit's own inner widgets.
TControl* ControlOfWidget(const QWidget* Widget);
// The form whose window holds the widget, or null.
TForm* FormOfWidget(const QWidget* Widget);
