// SPDX-License-Identifier: GPL-3.0-or-later
// Icons drawn from SVG resources at whatever size and pixel density they are shown, so they stay
// sharp at every scale; the disabled look is a faded grey rendering of the same drawing.
#pragma once

#include <QIcon>
#include <QString>

QIcon SvgIcon(const QString& Resource);
