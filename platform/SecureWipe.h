// Wiping key material with stores the compiler may not drop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string.h>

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

// Overwrites Bytes of the stack just below the caller's frame, where the functions it has just
// called kept their locals and spilled registers; a key schedule leaves no copy of the key or
// of its working values there once this has run after it.
template <size_t Bytes>
[[gnu::noinline]] void WipeStackBelow() {
    uint8_t area[Bytes];
    SecureZero(area, Bytes);
}
