// Drawing costs on a full phone screen (a grid of rounded icons with labels, a player panel with
// its artwork and a scrolling title): a full-screen redraw, the frame in which only the marquee
// moved (damage regions as clips), and the speaker thumb drawn at a new volume level. Ratios to
// the full-screen redraw, and the speaker to an empty canvas of its size, come after the table.
#include "DrawingScene.h"
#include "RatioReporter.h"
#include "controls/QVVolumeAnimation.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/Screen.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using gfx::Color;
using gfx::Rect;

DrawingScene& scene() {
    static DrawingScene shared;
    return shared;
}

void FullRedraw(benchmark::State& state) {
    render::Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    for (auto _ : state) {
        DrawingScene::nextFrame();
        renderer.renderAll();
    }
}

void MarqueeFrame(benchmark::State& state) {
    render::Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    renderer.renderAll();
    double damaged = 0, frames = 0;
    for (auto _ : state) {
        DrawingScene::nextFrame();
        if (renderer.renderIfNeeded())
            ++frames;
        for (const Rect& r : renderer.lastRedrawnRects())
            damaged += r.width() * r.height();
    }
    // Share of the screen's pixels a frame redraws, and of iterations that drew at all.
    const double screenPixels = 750.0 * 1334.0;
    state.counters["damaged_share"] = damaged / (screenPixels * double(state.iterations()));
    state.counters["drawn_share"] = frames / double(state.iterations());
}

void SpeakerNewLevel(benchmark::State& state) {
    int step = 0;
    for (auto _ : state) {
        double level = (step++ % 17) / 16.0;
        benchmark::DoNotOptimize(QVVolumeAnimation::imageOfVolumeSliderWithValue(level, Color::white()));
    }
}

// The same 104 × 104 point canvas with nothing drawn: what any thumb image costs.
void EmptyThumbCanvas(benchmark::State& state) {
    for (auto _ : state) {
        gfx::ImageContext context({104, 104}, ui::Screen::main().scale());
        benchmark::DoNotOptimize(context.image());
    }
}

} // namespace

BENCHMARK(FullRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(MarqueeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(SpeakerNewLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(EmptyThumbCanvas)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
    scene();
    RatioReporter reporter;
    reporter.addRatio("marquee-only frame / full-screen redraw", "MarqueeFrame", "FullRedraw");
    reporter.addRatio("speaker at a new level / full-screen redraw", "SpeakerNewLevel", "FullRedraw");
    reporter.addRatio("speaker at a new level / empty thumb canvas", "SpeakerNewLevel", "EmptyThumbCanvas");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
