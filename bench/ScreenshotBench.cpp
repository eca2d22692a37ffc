// `springboard-sim --screenshot FILE` from start to its file, beside the encoding alone: the same
// screen (decoded from the file the run wrote, which gives back the very pixels it was made from)
// encoded and written by the encoder the run uses. Both run in this process's rounds, so the
// share printed at the end is the encoder's part of a run on this machine as it is loaded now.
#include "RatioReporter.h"
#include "StagedDeviceRoot.h"

#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/PngEncoder.h"
#include "support/ChildProcess.h"
#include "support/TemporaryDeviceRoot.h"

#include <cstdio>
#include <filesystem>
#include <optional>

namespace {

struct Setup {
    testsupport::TemporaryDeviceRoot device{"bench-screenshot"};
    std::filesystem::path run, encoded;
    gfx::ImageRef screen;
};
std::optional<Setup> setup;

bool runScreenshot() {
    auto result =
        testsupport::ChildProcess::run({TL_SPRINGBOARD_SIM, "--device-root", setup->device.path().string(),
                                        "--screenshot", setup->run.string()});
    if (result.status != 0)
        std::fprintf(stderr, "springboard-sim --screenshot failed (%d): %s", result.status,
                     result.err.c_str());
    return result.status == 0;
}

void WholeRun(benchmark::State& state) {
    for (auto _ : state)
        if (!runScreenshot()) {
            state.SkipWithError("the run failed");
            return;
        }
    state.counters["file_bytes"] = double(std::filesystem::file_size(setup->run));
}

void Encoding(benchmark::State& state) {
    for (auto _ : state)
        if (!gfx::PngEncoder::writeFile(*setup->screen, setup->encoded)) {
            state.SkipWithError("the encoder failed");
            return;
        }
    state.counters["file_bytes"] = double(std::filesystem::file_size(setup->encoded));
}

} // namespace

BENCHMARK(WholeRun)->Unit(benchmark::kMillisecond);
BENCHMARK(Encoding)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    setup.emplace();
    // The run's own device: a copy of the staged tree, used again by every run as a person's is.
    std::error_code ec;
    std::filesystem::copy(stagedDeviceRoot(), setup->device.path(), std::filesystem::copy_options::recursive,
                          ec);
    setup->run = setup->device.path() / "run.png";
    setup->encoded = setup->device.path() / "encoded.png";
    // The first run also makes what later runs find in place (fonts' caches, the settings file).
    if (ec || !runScreenshot() || !(setup->screen = gfx::ImageDecoder::decodeFile(setup->run))) {
        std::fprintf(stderr, "no screenshot to measure (%s)\n", ec ? ec.message().c_str() : "see above");
        return 1;
    }
    RatioReporter reporter;
    reporter.addRatio("screenshot: encoding / whole run", "Encoding", "WholeRun");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    setup.reset();
    return 0;
}
