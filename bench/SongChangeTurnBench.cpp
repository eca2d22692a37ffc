// The main loop during a song change to a large cover: the booted player on the real clock, each
// turn of its loop timed (queued tasks, due timers and the frame drawn after them, as the window's
// loop turns), from the change until the song's title shows. Each iteration's time is its longest
// turn, beside the frame budget (1/60 s), so the ratio says how many frames the phone stood still
// for at most. Every change goes from a 600 px JPEG to the large cover, so each decodes afresh.
// One change a round, so the rounds' range shows the worst of them.
//   taskset -c 14 bench_song_change_turn --benchmark_repetitions=9
//   --benchmark_enable_random_interleaving=true
#include "BootedPhone.h"
#include "RatioReporter.h"
#include "StagedDeviceRoot.h"
#include "media/MediaShell.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/mediaremote/MediaRemote.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/Screen.h"
#include "player/TLViewController.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kFrameBudget = 1.0 / 60;
// A song change that has not shown after this long is reported as failed.
constexpr double kGiveUpSeconds = 30;

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.empty())
        std::fprintf(stderr, "song change bench: cannot read %s\n", path.c_str());
    return bytes;
}

struct Phone {
    BootedPhone phone{"tl-bench-song-change"};
    std::shared_ptr<mediatest::SettableSource> source = std::make_shared<mediatest::SettableSource>();
    std::unique_ptr<render::Renderer> renderer;
    base::Data small{readFile(stagedDeviceRoot() / "Library/Tunelet/DemoTracks/tide.jpg")};
    int changes = 0;

    Phone() {
        if (!phone.controller)
            return;
        MediaRemoteService::shared().setSource(source);
        BootedPhone::settle();
        base::RunLoop::main().setClock(std::make_shared<base::RealClock>());
        renderer = std::make_unique<render::Renderer>(ui::Application::shared(), ui::Screen::main(),
                                                      base::RunLoop::main().clock());
        renderer->renderAll();
    }

    // Announces a song with this cover and turns the loop until its title shows; answers the
    // longest turn in seconds, or a negative number when it never showed.
    double change(const base::Data& cover) {
        const std::string title = "Song " + std::to_string(++changes);
        source->setRecord({{kMRMediaRemoteNowPlayingInfoTitle, title},
                           {kMRMediaRemoteNowPlayingInfoArtist, "Bench"},
                           {kMRMediaRemoteNowPlayingInfoArtworkData, cover}});
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        double longest = 0;
        while (phone.controller->songTitle()->text() != title) {
            const auto before = Clock::now();
            base::RunLoop::main().runUntilIdle();
            renderer->renderIfNeeded();
            const auto after = Clock::now();
            longest = std::max(longest, std::chrono::duration<double>(after - before).count());
            if (std::chrono::duration<double>(after - start).count() > kGiveUpSeconds)
                return -1;
            // The window's loop sleeps until there is work; a short nap stands in for that.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return longest;
    }
};

Phone& phone() {
    static Phone* p = new Phone(); // lives to the end, as the shell does
    return *p;
}

void SongChange(benchmark::State& state, const std::filesystem::path& path) {
    Phone& p = phone();
    const base::Data cover(readFile(path));
    if (!p.renderer || cover.empty()) {
        state.SkipWithError("no booted player or no cover");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        p.change(p.small);
        state.ResumeTiming();
        const double longest = p.change(cover);
        if (longest < 0) {
            state.SkipWithError("the song never showed");
            return;
        }
        state.SetIterationTime(longest);
    }
}

void FrameBudget(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(kFrameBudget);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    const std::filesystem::path folder = TL_BENCH_FOLDER;
    // One song change a round: the rounds' range shows the worst one.
    const std::string suffix = "/iterations:1/manual_time";
    for (const char* file : {"field8000.png", "field6000.png", "field6000.jpg"}) {
        const std::string name = "LongestTurn/" + std::string(file);
        benchmark::RegisterBenchmark(name.c_str(), SongChange, folder / file)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        reporter.addRatio(std::string(file) + " song change: longest main-loop turn / frame budget",
                          name + suffix, "FrameBudget" + suffix);
    }
    benchmark::RegisterBenchmark("FrameBudget", FrameBudget)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
