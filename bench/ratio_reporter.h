// SPDX-License-Identifier: GPL-3.0-or-later
// Console reporters that also keep one figure per benchmark, for the tables printed after a run.
// Benchmarks are named GROUP/IMPLEMENTATION and found by the name they were registered under
// with its arguments (settings such as iteration counts are not part of it). One rule everywhere: with repetitions
// the median is kept, otherwise the single measurement.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Keeps Measure(run) times Scale per benchmark name, and its coefficient of variation over the
// repetitions.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // The figure a run reports, or nothing when it has none.
    using Measure = std::optional<double> (*)(const Run&);

    explicit MedianReporter(Measure measure, double scale = 1) : fMeasure(measure), fScale(scale) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const std::optional<double> value = fMeasure(r);
            if (!value)
                continue;
            const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                fMedian[name] = *value * fScale;
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "cv")
                fSpread[name] = *value * 100;
            else if (r.run_type == Run::RT_Iteration)
                fSingle[name] = *value * fScale;
        }
    }

    // The median if there were repetitions, else the single figure; 0 if it did not run.
    double Value(const std::string& name) const {
        if (auto it = fMedian.find(name); it != fMedian.end())
            return it->second;
        if (auto it = fSingle.find(name); it != fSingle.end())
            return it->second;
        return 0;
    }

    // Variation over the repetitions in percent; 0 without repetitions.
    double Spread(const std::string& name) const {
        auto it = fSpread.find(name);
        return it == fSpread.end() ? 0.0 : it->second;
    }

    // Every benchmark that ran, by name, with its figure.
    std::map<std::string, double> Values() const {
        std::map<std::string, double> all = fSingle;
        for (const auto& [name, value] : fMedian)
            all[name] = value;
        return all;
    }

private:
    Measure fMeasure;
    double fScale;
    std::map<std::string, double> fMedian, fSingle, fSpread;
};

// Throughput in MB/s, from the bytes-per-second counter.
class RatioReporter : public MedianReporter {
public:
    RatioReporter() : MedianReporter(&BytesPerSecond, 1e-6) {}

    // MB/s of a benchmark; 0 if it did not run.
    double Rate(const std::string& name) const { return Value(name); }
    double Rate(const std::string& group, const std::string& impl) const { return Value(group + "/" + impl); }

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
    static std::optional<double> BytesPerSecond(const Run& r) {
        auto it = r.counters.find("bytes_per_second");
        if (it == r.counters.end())
            return std::nullopt;
        return it->second.value;
    }
};
