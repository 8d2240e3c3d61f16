// A console reporter that also keeps MB/s per benchmark, for a table of ratios printed after the
// run. Benchmarks are named GROUP/IMPLEMENTATION (settings such as iteration counts are not part
// of that name); with repetitions the median is kept, otherwise the single measurement.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            auto it = r.counters.find("bytes_per_second");
            if (it == r.counters.end())
                continue;
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                fMedian[name] = it->second.value / 1e6;
            else if (r.run_type == Run::RT_Iteration)
                fSingle[name] = it->second.value / 1e6;
        }
    }

    // MB/s of GROUP/IMPLEMENTATION: the median if there were repetitions; 0 if it did not run.
    double Rate(const std::string& group, const std::string& impl) const {
        const std::string name = group + "/" + impl;
        if (auto it = fMedian.find(name); it != fMedian.end())
            return it->second;
        if (auto it = fSingle.find(name); it != fSingle.end())
            return it->second;
        return 0;
    }

    // One line per group that has `ours`: its MB/s, then each other implementation's MB/s and
    // the ratio ours / that.
    void PrintRatios(const char* title, const std::vector<std::string>& groups, const std::string& ours,
                     const std::vector<std::string>& others) const {
        std::printf("\n%-22s %11s", title, (ours + " MB/s").c_str());
        for (const std::string& o : others)
            std::printf(" %24s", (o + " MB/s (ratio)").c_str());
        std::printf("\n");
        for (const std::string& g : groups) {
            const double mine = Rate(g, ours);
            if (mine == 0)
                continue;
            std::printf("%-22s %11.1f", g.c_str(), mine);
            for (const std::string& o : others) {
                const double theirs = Rate(g, o);
                if (theirs > 0)
                    std::printf(" %15.1f (%5.2fx)", theirs, mine / theirs);
                else
                    std::printf(" %24s", "-");
            }
            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> fMedian, fSingle;
};
