// A region of a source file compiled for an instruction set: every function declared between
// LOCKVANE_TARGET_BEGIN("avx2,bmi2") and LOCKVANE_TARGET_END carries that target, templates and
// small helpers included, so vector values only ever pass between functions built for the same
// registers, at every optimisation level and with either compiler. Include system and project
// headers before the region (their inline functions must stay generic), and keep lambdas out of
// it: clang's attribute does not reach them.
#pragma once

#define LOCKVANE_PRAGMA(x) _Pragma(#x)

#if defined(__clang__)
#define LOCKVANE_TARGET_BEGIN(isa) \
    LOCKVANE_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define LOCKVANE_TARGET_END LOCKVANE_PRAGMA(clang attribute pop)
#elif defined(__GNUC__)
#define LOCKVANE_TARGET_BEGIN(isa) LOCKVANE_PRAGMA(GCC push_options) LOCKVANE_PRAGMA(GCC target(isa))
#define LOCKVANE_TARGET_END LOCKVANE_PRAGMA(GCC pop_options)
#endif
