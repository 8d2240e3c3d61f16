// SPDX-License-Identifier: GPL-3.0-or-later
// The choices the window keeps between runs, in the user's configuration folder
// ($XDG_CONFIG_HOME/lockvane/lockvane.conf, ~/.config without it).
#pragma once

#include <string>

// The value kept under Key ("Choices/Cipher"); empty when none is.
std::string ReadSetting(const std::string& Key);
void WriteSetting(const std::string& Key, const std::string& Value);
// Forgets every kept value.
void ClearSettings();
