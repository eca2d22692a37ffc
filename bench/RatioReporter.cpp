/*
 * Collects run times by benchmark name as the library reports them, then divides the registered
 * pairs. ReportRuns fills both maps that printRatios reads, so printing comes after the benchmarks
 * have run.
 */
#include "RatioReporter.h"

#include <algorithm>
#include <cstdio>

void RatioReporter::addRatio(std::string label, std::string measured, std::string baseline) {
    ratios_.push_back({std::move(label), std::move(measured), std::move(baseline)});
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    // In seconds, so benchmarks shown in different units still compare.
    auto seconds = [](const Run& run) {
        // The adjusted time is per iteration in the run's own unit: 250 µs / 1e6 gives 0.00025 s.
        return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    };
    for (const Run& run : runs) {
        // The run name carries no aggregate suffix, so a median shares its repetitions' key.
        const std::string name = run.run_name.str();
        if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
            rounds_[name].push_back(seconds(run));
            // Without repetitions the one run stands for itself.
            if (!times_.contains(name))
                times_[name] = seconds(run);
        } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
            // Overwrites the first repetition's time kept above.
            times_[name] = seconds(run);
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::printRatios() const {
    for (const Ratio& ratio : ratios_) {
        auto measured = times_.find(ratio.measured);
        auto baseline = times_.find(ratio.baseline);
        if (measured == times_.end() || baseline == times_.end() || baseline->second <= 0)
            continue;
        std::printf("%-52s %7.3f x", ratio.label.c_str(), measured->second / baseline->second);
        // Round i of the case over round i of its baseline: how far single rounds stray.
        const auto& m = rounds_.at(ratio.measured);
        const auto& b = rounds_.at(ratio.baseline);
        // Lengths can differ, since a failed run adds no round.
        const size_t n = std::min(m.size(), b.size());
        if (n > 1) {
            // Times {2, 3} over {1, 2} give ratios 2 and 1.5, printed as 1.500-2.000.
            double low = m[0] / b[0], high = low;
            for (size_t i = 1; i < n; ++i) {
                low = std::min(low, m[i] / b[i]);
                high = std::max(high, m[i] / b[i]);
            }
            std::printf("   (%zu rounds: %.3f-%.3f)", n, low, high);
        }
        std::printf("\n");
    }
}
