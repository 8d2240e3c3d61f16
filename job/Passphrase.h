// SPDX-License-Identifier: GPL-3.0-or-later
// The passphrase of the authenticated format: its text as UTF-8 in Unicode Normalization Form C,
// so that the same characters give the same key however a keyboard or a system composed them.
// The window and lockvane-cli both go through these functions.
#pragma once

#include <string>
#include <string_view>

#include "job/KeyBytes.h"

// The text in NFC. Raises EFileJob (TJobFailure::Passphrase) for an empty text or one that is not
// well-formed UTF-16 (a lone surrogate).
TKeyBytes NormalizedPassphrase(std::u16string_view Passphrase);

// The same for a passphrase that already is UTF-8 (a passphrase file read as bytes): refused when
// it is empty or not well-formed UTF-8, never repaired.
TKeyBytes NormalizedPassphraseUtf8(const void* Utf8, size_t Size);
