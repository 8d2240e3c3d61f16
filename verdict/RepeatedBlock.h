// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged encrypted files. A body that was zeroed (a disk or a copy that lost the data) or filled
// with one byte value decrypts in CBC mode to one pseudo-random block repeated: every block after
// the first is D(C) xor C for the same C. Such bytes are as repetitive as real data can be and
// would pass every statistical test, yet they are noise.
#pragma once

#include <cstddef>
#include <string>

// True when Head (decrypted bytes) is one 8- or 16-byte block repeated, apart from the first two
// blocks and an incomplete last one, over at least four whole blocks, whatever the block holds.
// Data whose shortest period is shorter (zeros, one colour, "ababab") is not matched: real files
// hold such runs.
bool IsRepeatedRandomBlock(const void* Head, size_t Size);

// What is wrong with the body of an encrypted file (the bytes after its header), as it ends a
// sentence "the encrypted data is ...": "all zero bytes", "the byte 0x41 repeated", or empty when
// the body is not constant or too short to tell (fewer than 64 bytes).
std::string ConstantBodyDescription(const void* Body, size_t Size);
