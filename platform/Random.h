// SPDX-License-Identifier: GPL-3.0-or-later
// Random bytes for salts and initialisation vectors, from the operating system's secure source.
#pragma once

#include <cstddef>
#include <functional>

void SecureRandomBytes(void* Buffer, size_t Count);

// Test seam: replaces the source (so a whole encrypted file can be predicted byte for byte).
// An empty function restores the operating system's source.
using RandomSource = std::function<void(void*, size_t)>;
void SetRandomSourceForTesting(RandomSource source);
