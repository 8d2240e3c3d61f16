// SPDX-License-Identifier: GPL-3.0-or-later
// Thunar keeps all custom actions in one XML file ($XDG_CONFIG_HOME/Thunar/uca.xml): ours are
// merged in and taken out again without touching the rest of the text.
#pragma once

#include <optional>
#include <string>

#include "platform/shell/FileManagerActions.h"

// The text of a Thunar uca.xml with the verb's actions replaced by Action (added just before the
// list's closing tag), the rest of the text unchanged; nothing when the text is not a list of
// Thunar actions.
std::optional<std::string> MergeThunarAction(const std::string& UcaText, const TShellVerbAction& Action);
