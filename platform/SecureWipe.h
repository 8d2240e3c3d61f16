// SPDX-License-Identifier: GPL-3.0-or-later
// Wiping key material with stores the compiler may not drop.
#pragma once

#include <alloca.h>

#include <string.h>
#include <cstddef>
#include <cstdint>

inline void SecureZero(void* p, size_t n) {
    if (n != 0)  // an empty buffer may have no address at all
        explicit_bzero(p, n);
}

// Wipes, then fills with a documented value (0xFF for IVs, chaining values and RC4 state).
inline void SecureFill(void* p, size_t n, uint8_t value) {
    SecureZero(p, n);
    volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        v[i] = value;
}

template <typename T>
inline void SecureZeroObject(T& object) {
    SecureZero(&object, sizeof(object));
}

// Overwrites the stack below the caller's frame, where functions that have returned (a key
// schedule, a hash's compression) left copies of what they worked on, and clears the vector
// registers, which still hold pieces of it: a thread created afterwards starts with a copy of
// them, and the first call it makes through the dynamic linker spills them onto its stack. Call
// it on the thread that did the work, after the work.
void ScrubStack();

// Wipes Bytes of the stack below the caller's frame: where a function the caller has just called
// kept its locals and spilled registers. For code whose temporaries cannot all be named and
// wiped (vector code under register pressure).
[[gnu::noinline]] inline void SecureZeroStackBelow(size_t Bytes) {
    SecureZero(alloca(Bytes), Bytes);
}
