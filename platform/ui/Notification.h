// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop notification: through the session's notification service over D-Bus where the
// toolkit was built with D-Bus, else through notify-send where it is installed, else nothing.
#pragma once

#include <string>

void NotifyDesktop(const std::string& Summary, const std::string& Body);
