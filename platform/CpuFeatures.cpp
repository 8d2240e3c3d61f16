// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CpuFeatures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

const TCpuFeatureName kCpuFeatureNames[15] = {
    {"sse2", &TCpuFeatures::Sse2},         {"ssse3", &TCpuFeatures::Ssse3},
    {"sse4_1", &TCpuFeatures::Sse41},      {"aes", &TCpuFeatures::AesNi},
    {"pclmulqdq", &TCpuFeatures::Pclmul},  {"avx", &TCpuFeatures::Avx},
    {"avx2", &TCpuFeatures::Avx2},         {"avx512f", &TCpuFeatures::Avx512F},
    {"avx512vl", &TCpuFeatures::Avx512VL}, {"avx512bw", &TCpuFeatures::Avx512BW},
    {"vaes", &TCpuFeatures::Vaes},         {"sha_ni", &TCpuFeatures::ShaNi},
    {"bmi2", &TCpuFeatures::Bmi2},         {"avx512vbmi", &TCpuFeatures::Avx512Vbmi},
    {"gfni", &TCpuFeatures::Gfni},
};

std::string FeaturesLacking(bool (*Usable)(const TCpuFeatures&), const TCpuFeatures& Cpu) {
    if (Usable == nullptr || Usable(Cpu))
        return "";
    TCpuFeatures all = Cpu;
    for (const TCpuFeatureName& f : kCpuFeatureNames)
        all.*f.Flag = true;
    std::string lacking;
    for (const TCpuFeatureName& f : kCpuFeatureNames) {
        if (Cpu.*f.Flag)
            continue;
        all.*f.Flag = false;
        if (Usable(all))
            continue;  // not needed
        all.*f.Flag = true;
        lacking += (lacking.empty() ? "" : ",") + std::string(f.Name);
    }
    return lacking;
}

namespace {

// Switches off the features that LOCKVANE_CPU lists as "-name" (comma-separated, names as in
// /proc/cpuinfo: "-vaes,-avx512f"), so a narrower accelerated path can be tested and measured on
// a processor that offers a wider one. Features that build on one that is off go off with it.
void ApplyExclusions(TCpuFeatures& f, const char* setting) {
    for (const char* p = setting; *p;) {
        const char* end = std::strchr(p, ',');
        const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (len > 1 && *p == '-') {
            for (const TCpuFeatureName& n : kCpuFeatureNames)
                if (std::strlen(n.Name) == len - 1 && std::strncmp(n.Name, p + 1, len - 1) == 0)
                    f.*n.Flag = false;
        }
        p += len + (end ? 1 : 0);
    }
    f.Avx2 = f.Avx2 && f.Avx;
    f.Avx512F = f.Avx512F && f.Avx2;
    f.Avx512VL = f.Avx512VL && f.Avx512F;
    f.Avx512BW = f.Avx512BW && f.Avx512F;
    f.Avx512Vbmi = f.Avx512Vbmi && f.Avx512F;
    f.Gfni = f.Gfni && f.Sse2;
    f.Vaes = f.Vaes && f.Avx && f.AesNi;
}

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
        f.Gfni = f.Sse2 && (c & bit_GFNI);
    }
#endif
    if (setting)
        ApplyExclusions(f, setting);
    return f;
}

// The "family=name" items of LOCKVANE_CPU.
std::map<std::string, std::string, std::less<>> Requests() {
    std::map<std::string, std::string, std::less<>> requests;
    const char* setting = std::getenv("LOCKVANE_CPU");
    if (!setting)
        return requests;
    const std::string_view all(setting);
    for (size_t start = 0; start <= all.size();) {
        const size_t end = std::min(all.find(',', start), all.size());
        const std::string_view item = all.substr(start, end - start);
        if (const size_t eq = item.find('='); eq != std::string_view::npos && eq > 0)
            requests[std::string(item.substr(0, eq))] = std::string(item.substr(eq + 1));
        start = end + 1;
    }
    return requests;
}

struct TSettings {
    TCpuFeatures Features = Detect();
    std::map<std::string, std::string, std::less<>> Requests = ::Requests();
};

TSettings& Settings() {
    static TSettings settings;  // read once, thread-safe by the language's rules
    return settings;
}

}  // namespace

const TCpuFeatures& CpuFeatures() { return Settings().Features; }

std::string_view RequestedImplementation(std::string_view Family) {
    const auto& requests = Settings().Requests;
    const auto it = requests.find(Family);
    return it == requests.end() ? std::string_view() : std::string_view(it->second);
}

void ReloadCpuFeatures() { Settings() = TSettings(); }
