// Artwork bytes to colour scheme (decoded no larger than the sample needs, then sampled), and
// the song change's work (one decode for the artwork view, sampled for the scheme), each beside a
// plain full-size decode of the same bytes; the ratios are printed at the end.
#include "ImageFixtures.h"
#include "media/QVMediaViewController.h"
#include "platform/graphics/ImageDecoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// A photo-like JPEG: smooth gradients and waves.
std::vector<uint8_t> makeArtwork(int side) {
    std::vector<uint8_t> rgb(size_t(side) * side * 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &rgb[(size_t(y) * side + x) * 3];
            p[0] = uint8_t(x * 255 / side);
            p[1] = uint8_t(y * 255 / side);
            p[2] = uint8_t(128 + 100 * std::sin(x / 37.0) * std::cos(y / 23.0));
        }
    return fixtures::jpeg(side, side, rgb, {.quality = 90});
}

const std::vector<uint8_t>& artwork(int side) {
    static std::map<int, std::vector<uint8_t>> cache;
    auto it = cache.find(side);
    if (it == cache.end())
        it = cache.emplace(side, makeArtwork(side)).first;
    return it->second;
}

void FullDecode(benchmark::State& state) {
    const auto& bytes = artwork(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(gfx::ImageDecoder::decode(bytes));
}

void BytesToColourScheme(benchmark::State& state) {
    const auto& bytes = artwork(int(state.range(0)));
    for (auto _ : state) {
        gfx::ImageRef sample = gfx::ImageDecoder::decode(bytes, {32, 32});
        benchmark::DoNotOptimize(QVMediaViewController::mainColoursInImage(sample.get()));
    }
}

// What a song change does: one decode for display, sampled for the scheme.
void SongChange(benchmark::State& state) {
    const auto& bytes = artwork(int(state.range(0)));
    for (auto _ : state) {
        gfx::ImageRef image = QVMediaViewController::artworkFromData(bytes);
        benchmark::DoNotOptimize(QVMediaViewController::mainColoursInImage(image.get()));
    }
}

BENCHMARK(FullDecode)->Arg(600)->Arg(1500)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BytesToColourScheme)->Arg(600)->Arg(1500)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(SongChange)->Arg(600)->Arg(1500)->Arg(3000)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        for (int side : {600, 1500, 3000}) {
            std::string arg = "/" + std::to_string(side);
            auto decode = times_.find("FullDecode" + arg);
            if (decode == times_.end() || decode->second <= 0)
                continue;
            auto scheme = times_.find("BytesToColourScheme" + arg);
            if (scheme != times_.end())
                std::printf("%d px: colour scheme from bytes takes %.3f of a full-size decode\n", side,
                            scheme->second / decode->second);
            auto song = times_.find("SongChange" + arg);
            if (song != times_.end())
                std::printf(
                    "%d px: song change (displayable artwork and scheme) takes %.3f of a full-size decode\n",
                    side, song->second / decode->second);
        }
    }

  private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
