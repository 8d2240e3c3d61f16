// SPDX-License-Identifier: GPL-3.0-or-later
// What the processor offers beyond plain x86-64 (or nothing, on other architectures), checked
// once per process. Accelerated code paths ask here before they are chosen; setting the
// environment variable LOCKVANE_CPU=portable reports no feature at all, so every portable path
// can be tested and measured on a machine that has the instructions; a list such as
// LOCKVANE_CPU=-vaes,-avx512f switches off just those features (names as in /proc/cpuinfo), and
// with them the features that build on them, to reach a narrower accelerated path; an item
// "family=name" (LOCKVANE_CPU=serpent=avx2) asks one family for one of its implementations.
#pragma once

#include <string>
#include <string_view>

struct TCpuFeatures {
    bool Sse2 = false;
    bool Ssse3 = false;
    bool Sse41 = false;
    bool AesNi = false;
    bool Pclmul = false;
    bool Avx = false;
    bool Avx2 = false;
    bool Avx512F = false;
    bool Avx512VL = false;
    bool Avx512BW = false;
    bool Avx512Vbmi = false;
    bool Vaes = false;
    bool Gfni = false;
    bool ShaNi = false;
    bool Bmi2 = false;
};

// Each feature's name as in /proc/cpuinfo (the names LOCKVANE_CPU takes) and its flag.
struct TCpuFeatureName {
    const char* Name;
    bool TCpuFeatures::*Flag;
};
extern const TCpuFeatureName kCpuFeatureNames[15];

// The features that an implementation's test of usability needs and Cpu lacks, by name and
// comma-separated ("avx512f,avx512bw"): every lacking feature switched on makes it usable, and each
// one it still runs without is dropped again. Empty when it runs on Cpu (or Usable is null).
std::string FeaturesLacking(bool (*Usable)(const TCpuFeatures&), const TCpuFeatures& Cpu);

// The features of this processor, read on first use.
const TCpuFeatures& CpuFeatures();

// The implementation LOCKVANE_CPU asks `Family` for ("serpent=avx2" gives "avx2"), or empty.
std::string_view RequestedImplementation(std::string_view Family);

// For tests: re-reads the processor and LOCKVANE_CPU, so a test can switch paths by setting the
// variable. Components pick their path when they are initialised, so switch before Init.
void ReloadCpuFeatures();
