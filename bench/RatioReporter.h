#pragma once
// Console reporter that remembers each benchmark's real time per iteration
// (the median when repetitions are asked for, and every repetition's own
// time) and, after the table, prints the ratios it was given: measured time
// over baseline time, both from this same process, so the machine's speed
// cancels out. Run with --benchmark_repetitions=N (N ≥ 5) and
// --benchmark_enable_random_interleaving=true so that the rounds of the
// measured case and its baseline alternate; each line then also shows the
// spread of the round-by-round ratios:
//   NAME: WHAT / BASELINE   R x   (N rounds: LOW-HIGH)
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // `label` reads "NAME: WHAT / BASELINE"; `measured` and `baseline` are full benchmark
    // names ("SongChange/tide.jpg").
    void addRatio(std::string label, std::string measured, std::string baseline);

    void ReportRuns(const std::vector<Run>& runs) override;
    // One line per ratio whose two benchmarks both ran.
    void printRatios() const;

  private:
    struct Ratio {
        std::string label, measured, baseline;
    };
    std::vector<Ratio> ratios_;
    std::map<std::string, double> times_;
    std::map<std::string, std::vector<double>> rounds_;
};
