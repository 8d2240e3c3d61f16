// SPDX-License-Identifier: GPL-3.0-or-later
// How many processors this process may keep busy: the ones its affinity mask lets it run on,
// further limited by the CPU quota of its control group (cgroup v2 cpu.max, on the group and every
// group above it). Worker counts follow this number, not the machine's count, so a job started
// under `taskset -c 0-4` or in a container limited to two CPUs runs as many threads as it may use.
#pragma once

#include <string>
#include <string_view>

// The number of processors the process may use now, at least 1. Read again at every call (the
// mask can change while the process runs); it costs a system call and a few small file reads.
unsigned UsableCpuCount();

// The processors a cgroup v2 cpu.max line grants ("max 100000" grants any number: 0; "150000
// 100000" grants 2, a quota rounded up to whole processors), or 0 when the line cannot be read.
unsigned CpusGrantedByQuota(std::string_view CpuMax);

// The tightest quota on the group named by a /proc/self/cgroup text ("0::/user.slice/x.scope")
// and the groups above it, with the cgroup v2 hierarchy mounted at Root, or 0 when none limits it.
unsigned CgroupCpuLimit(const std::string& Root, std::string_view ProcSelfCgroup);
