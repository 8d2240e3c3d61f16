// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SecureWipe.h"

namespace {

#if defined(__x86_64__)
// vzeroall reaches only registers 0 to 15, so 16 to 31 are each xored with themselves. Without
// AVX-512 these instructions would fault.
__attribute__((target("avx512f"))) void ClearWideRegisters512() {
    __asm__ __volatile__(
        "vzeroall\n\t"
        "vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
        "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
        "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
        "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
        "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
        "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
        "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
        "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31\n\t" ::
            : "memory");
}

__attribute__((target("avx"))) void ClearWideRegisters256() { __asm__ __volatile__("vzeroall" ::: "memory"); }

void ClearWideRegisters128() {
    __asm__ __volatile__(
        "pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\tpxor %%xmm3, %%xmm3\n\t"
        "pxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\tpxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\t"
        "pxor %%xmm8, %%xmm8\n\tpxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
        "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\tpxor %%xmm15, %%xmm15\n\t" ::
            : "memory");
}
#endif

// The processor's own answer, not the portable-path setting: registers exist whatever path the
// algorithms take.
void ClearVectorRegisters() {
#if defined(__x86_64__)
    // The widest is tested first: a processor with avx512f has avx too, and the 256-bit variant
    // would leave registers 16 to 31 as they were.
    static const int width = __builtin_cpu_supports("avx512f") ? 512 : __builtin_cpu_supports("avx") ? 256 : 128;
    if (width == 512)
        ClearWideRegisters512();
    else if (width == 256)
        ClearWideRegisters256();
    else
        ClearWideRegisters128();
#endif
}

}  // namespace

// Must not be inlined: its own frame has to lie below the caller's, where earlier callees kept
// their locals. The thread needs 64 KiB of stack left.
[[gnu::noinline]] void ScrubStack() {
    uint8_t area[64 * 1024];
    explicit_bzero(area, sizeof(area));
    // Tells the compiler that the array is read here, so the stores before it have to stay.
    __asm__ __volatile__("" : : "r"(area) : "memory");
    ClearVectorRegisters();
}
