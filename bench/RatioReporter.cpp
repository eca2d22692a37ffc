#include "RatioReporter.h"

#include <cstdio>

void RatioReporter::addRatio(std::string label, std::string measured, std::string baseline) {
    ratios_.push_back({std::move(label), std::move(measured), std::move(baseline)});
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    // In seconds, so benchmarks shown in different units still compare.
    auto seconds = [](const Run& run) { return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit); };
    for (const Run& run : runs) {
        // With repetitions, the median stands for the benchmark; a single run stands for itself.
        if (run.run_type == Run::RT_Iteration && !times_.contains(run.run_name.str()))
            times_[run.run_name.str()] = seconds(run);
        else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            times_[run.run_name.str()] = seconds(run);
    }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::printRatios() const {
    for (const Ratio& ratio : ratios_) {
        auto measured = times_.find(ratio.measured);
        auto baseline = times_.find(ratio.baseline);
        if (measured == times_.end() || baseline == times_.end() || baseline->second <= 0)
            continue;
        std::printf("%-58s %6.3f x  (%s / %s)\n", ratio.label.c_str(), measured->second / baseline->second,
                    ratio.measured.c_str(), ratio.baseline.c_str());
    }
}
