// SPDX-License-Identifier: GPL-3.0-or-later
// The file-type description libmagic gives for a buffer, for the user to read. It never decides
// anything: on random bytes libmagic often names some type from a weak match.
#pragma once

#include <cstddef>
#include <string>

namespace verdict {

// libmagic's description of the bytes, or "" when it has none (its database failed to load,
// or it only says "data").
std::string MagicDescription(const void* Data, size_t Size);

}  // namespace verdict
