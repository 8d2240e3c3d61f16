#include "platform/CpuFeatures.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

TCpuFeatures Detect() {
    TCpuFeatures f;
    const char* setting = std::getenv("LOCKVANE_CPU");
    if (setting && std::strcmp(setting, "portable") == 0)
        return f;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return f;
    f.Sse2 = d & bit_SSE2;
    f.Ssse3 = c & bit_SSSE3;
    f.Sse41 = c & bit_SSE4_1;
    f.AesNi = c & bit_AES;
    f.Pclmul = c & bit_PCLMUL;
    const bool osxsave = c & bit_OSXSAVE;
    bool ymm = false, zmm = false;
    if (osxsave) {
        // The operating system must save the wide registers, or using them corrupts other threads.
        unsigned lo, hi;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        ymm = (lo & 0x6) == 0x6;
        zmm = ymm && (lo & 0xE0) == 0xE0;
    }
    f.Avx = ymm && (c & bit_AVX);
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        f.Avx2 = f.Avx && (b & bit_AVX2);
        f.Bmi2 = b & bit_BMI2;
        f.ShaNi = b & bit_SHA;
        f.Avx512F = zmm && (b & bit_AVX512F);
        f.Avx512VL = f.Avx512F && (b & bit_AVX512VL);
        f.Avx512BW = f.Avx512F && (b & bit_AVX512BW);
        f.Avx512Vbmi = f.Avx512F && (c & bit_AVX512VBMI);
        f.Vaes = f.Avx && (c & bit_VAES);
    }
#endif
    return f;
}

TCpuFeatures& Features() {
    static TCpuFeatures features = Detect();  // read once, thread-safe by the language's rules
    return features;
}

}  // namespace

const TCpuFeatures& CpuFeatures() { return Features(); }

void ReloadCpuFeatures() { Features() = Detect(); }
