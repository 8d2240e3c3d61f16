// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CpuBudget.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ParseNumber(std::string_view text, unsigned long long& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

unsigned AffinityCount() {
    // Masks grow with the machine; start at the usual size and double on EINVAL.
    for (size_t cpus = CPU_SETSIZE; cpus <= (1u << 16); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set)
            return 1;
        const size_t bytes = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(bytes, set);
        const int rc = ::sched_getaffinity(0, bytes, set);
        const int count = rc == 0 ? CPU_COUNT_S(bytes, set) : -1;
        CPU_FREE(set);
        if (rc == 0)
            return static_cast<unsigned>(std::max(count, 1));
        if (errno != EINVAL)
            break;
    }
    return 1;
}

}  // namespace

unsigned CpusGrantedByQuota(std::string_view CpuMax) {
    while (!CpuMax.empty() && (CpuMax.back() == '\n' || CpuMax.back() == ' '))
        CpuMax.remove_suffix(1);
    const size_t space = CpuMax.find(' ');
    const std::string_view quota = CpuMax.substr(0, space);
    if (quota == "max" || quota.empty())
        return 0;
    unsigned long long q = 0, period = 100000;
    if (!ParseNumber(quota, q) || q == 0)
        return 0;
    if (space != std::string_view::npos && (!ParseNumber(CpuMax.substr(space + 1), period) || period == 0))
        return 0;
    return static_cast<unsigned>(std::max<unsigned long long>(1, (q + period - 1) / period));
}

unsigned CgroupCpuLimit(const std::string& Root, std::string_view ProcSelfCgroup) {
    // The cgroup v2 line is the one of hierarchy 0: "0::/path".
    std::string_view path;
    for (size_t start = 0; start < ProcSelfCgroup.size();) {
        size_t end = ProcSelfCgroup.find('\n', start);
        if (end == std::string_view::npos)
            end = ProcSelfCgroup.size();
        const std::string_view line = ProcSelfCgroup.substr(start, end - start);
        if (line.substr(0, 3) == "0::") {
            path = line.substr(3);
            break;
        }
        start = end + 1;
    }
    if (path.empty() || path.front() != '/')
        return 0;
    // Every group from the process's own up to the root may limit it; the tightest counts.
    unsigned limit = 0;
    std::string group(path);
    for (;;) {
        while (group.size() > 1 && group.back() == '/')
            group.pop_back();
        const unsigned granted = CpusGrantedByQuota(ReadSmallFile(Root + (group == "/" ? "" : group) + "/cpu.max"));
        if (granted != 0)
            limit = limit == 0 ? granted : std::min(limit, granted);
        if (group == "/")
            break;
        group.erase(std::max<size_t>(group.rfind('/'), 1));
    }
    return limit;
}

unsigned UsableCpuCount() {
    const unsigned affinity = AffinityCount();
    const unsigned quota = CgroupCpuLimit("/sys/fs/cgroup", ReadSmallFile("/proc/self/cgroup"));
    return quota == 0 ? affinity : std::max(1u, std::min(affinity, quota));
}
