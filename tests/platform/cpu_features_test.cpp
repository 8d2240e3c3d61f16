// SPDX-License-Identifier: GPL-3.0-or-later
// What an accelerated entry lacks on a processor, as the path tests and the test command's
// summary name it, and the LOCKVANE_CPU items that ask a family for one entry.
#include <gtest/gtest.h>

#include <string>

#include "platform/CpuFeatures.h"
#include "tests/support/scoped_env.h"

namespace {

bool NeedsAvx512BwAndVbmi(const TCpuFeatures& f) {
    return f.Avx512F && f.Avx512BW && f.Avx512Vbmi;
}
bool NeedsShaNiOrAvx2(const TCpuFeatures& f) {
    return f.ShaNi || f.Avx2;
}

TEST(CpuFeatures, FeaturesLackingNamesWhatTheEntryNeedsAndTheProcessorLacks) {
    TCpuFeatures none;
    TCpuFeatures avx2;
    avx2.Sse2 = avx2.Avx = avx2.Avx2 = true;
    TCpuFeatures avx512 = avx2;
    avx512.Avx512F = true;
    TCpuFeatures everything;
    for (const TCpuFeatureName& n : kCpuFeatureNames)
        everything.*n.Flag = true;
    const struct {
        bool (*usable)(const TCpuFeatures&);
        const TCpuFeatures& cpu;
        const char* lacking;
    } cases[] = {
        {nullptr, none, ""},  // the portable code runs anywhere
        {NeedsAvx512BwAndVbmi, none, "avx512f,avx512bw,avx512vbmi"},
        {NeedsAvx512BwAndVbmi, avx2, "avx512f,avx512bw,avx512vbmi"},
        {NeedsAvx512BwAndVbmi, avx512, "avx512bw,avx512vbmi"},  // only what is missing here
        {NeedsAvx512BwAndVbmi, everything, ""},
        // Either feature would do: the first in the names' order that it cannot do without.
        {NeedsShaNiOrAvx2, none, "sha_ni"},
        {NeedsShaNiOrAvx2, avx2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeaturesLacking(c.usable, c.cpu), c.lacking);
}

TEST(CpuFeatures, LockvaneCpuAsksAFamilyForOneEntryAndSwitchesFeaturesOff) {
    {
        ScopedCpuSetting setting("serpent=avx2,-avx512f,rijndael=aes-ni");
        EXPECT_EQ(RequestedImplementation("serpent"), "avx2");
        EXPECT_EQ(RequestedImplementation("rijndael"), "aes-ni");
        EXPECT_EQ(RequestedImplementation("twofish"), "");
        EXPECT_FALSE(CpuFeatures().Avx512F);
        EXPECT_FALSE(CpuFeatures().Avx512BW) << "what builds on a feature goes off with it";
    }
    ScopedCpuSetting portable("portable");
    EXPECT_FALSE(CpuFeatures().Sse2);
    EXPECT_EQ(RequestedImplementation("serpent"), "");
}

}  // namespace
