// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/CpuBudget.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

TEST(CpuBudget, QuotaLinesGiveWholeProcessors) {
    const struct {
        const char* line;
        unsigned cpus;
    } cases[] = {
        {"max 100000\n", 0},      {"200000 100000\n", 2}, {"150000 100000\n", 2}, {"50000 100000\n", 1},
        {"1 100000", 1},          {"400000 50000", 8},    {"300000\n", 3},        {"", 0},
        {"garbage 100000", 0},    {"100000 0", 0},        {"-5 100000", 0},       {"100000 x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CpusGrantedByQuota(c.line), c.cpus) << '"' << c.line << '"';
}

TEST(CpuBudget, TightestQuotaFromTheGroupUpToTheRoot) {
    TempDir dir;
    const fs::path root = fs::path(dir.Path()) / "cgroup";
    auto put = [&](const std::string& group, const char* line) {
        fs::create_directories(root / group);
        std::ofstream(root / group / "cpu.max") << line;
    };
    fs::create_directories(root / "a/b/c");
    put("a", "300000 100000\n");
    put("a/b", "max 100000\n");
    put("a/b/c", "500000 100000\n");
    put("other", "100000 100000\n");
    const std::string r = root.string();
    // The parent's 3 is tighter than the group's own 5; a sibling's limit does not apply.
    EXPECT_EQ(CgroupCpuLimit(r, "1:cpu:/\n0::/a/b/c\n"), 3u);
    EXPECT_EQ(CgroupCpuLimit(r, "0::/a/b\n"), 3u);
    EXPECT_EQ(CgroupCpuLimit(r, "0::/other"), 1u);
    // No limit on the way up, no v2 line, or a group that does not exist.
    EXPECT_EQ(CgroupCpuLimit(r, "0::/"), 0u);
    EXPECT_EQ(CgroupCpuLimit(r, "4:memory:/a\n1:cpu:/\n"), 0u);
    EXPECT_EQ(CgroupCpuLimit(r, "0::/missing/deeper"), 0u);
    // A namespace root with its own limit (a container) counts too.
    put("", "200000 100000\n");
    EXPECT_EQ(CgroupCpuLimit(r, "0::/a/b/c\n"), 2u);
    EXPECT_EQ(CgroupCpuLimit(r, "0::/\n"), 2u);
}

TEST(CpuBudget, FollowsTheAffinityMask) {
    // The mask is the calling thread's, so a thread of its own can narrow it without touching the
    // rest of the test program.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    const unsigned total = static_cast<unsigned>(CPU_COUNT(&all));
    const unsigned before = UsableCpuCount();
    EXPECT_GE(before, 1u);
    EXPECT_LE(before, total);
    std::thread([&] {
        std::vector<int> mine;
        for (int c = 0; c < CPU_SETSIZE && mine.size() < 2; ++c)
            if (CPU_ISSET(c, &all))
                mine.push_back(c);
        for (size_t n = 1; n <= mine.size(); ++n) {
            cpu_set_t narrow;
            CPU_ZERO(&narrow);
            for (size_t k = 0; k < n; ++k)
                CPU_SET(mine[k], &narrow);
            ASSERT_EQ(sched_setaffinity(0, sizeof(narrow), &narrow), 0);
            EXPECT_EQ(UsableCpuCount(), std::min<unsigned>(static_cast<unsigned>(n), before));
        }
    }).join();
    EXPECT_EQ(UsableCpuCount(), before);
}
