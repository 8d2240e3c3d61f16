// SPDX-License-Identifier: GPL-3.0-or-later
// A stretch of a source file compiled for an instruction set the build does not target: every
// function defined between LV_TARGET_REGION_BEGIN("avx2,bmi2") and LV_TARGET_REGION_END() carries
// the target attribute for those features (templates and small helpers included), so vector
// values pass between them in that set's registers at every optimisation level. Include every
// header before the region (their functions must not be compiled for the region's instructions),
// keep the region's helpers in an anonymous namespace, and avoid lambdas inside it: clang's
// attribute pragma does not reach them. Such code runs only where the processor has the
// features, through the family's table of implementations.
#pragma once

#define LV_TARGET_PRAGMA(x) _Pragma(#x)

#if defined(__clang__)
#define LV_TARGET_REGION_BEGIN(features) \
    LV_TARGET_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define LV_TARGET_REGION_END() LV_TARGET_PRAGMA(clang attribute pop)
#elif defined(__GNUC__)
#define LV_TARGET_REGION_BEGIN(features) LV_TARGET_PRAGMA(GCC push_options) LV_TARGET_PRAGMA(GCC target(features))
#define LV_TARGET_REGION_END() LV_TARGET_PRAGMA(GCC pop_options)
#else
#define LV_TARGET_REGION_BEGIN(features)
#define LV_TARGET_REGION_END()
#endif
