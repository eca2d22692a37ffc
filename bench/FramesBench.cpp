// Frames of the real booted player as a person makes them: the player dragged, pinched, its
// title scrolling in the open player, and the still screen drawn whole again. Each is measured
// beside a full-screen redraw from scratch (nothing kept) and beside the copy floor of the
// rectangles that case redraws (those rectangles copied from one frame into another: what any
// frame of that damage must at least cost). The marquee of the drawing benchmark's own scene
// (bench_redraw) runs in the same process for "marquee in player: frame / scene frame".
//
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true for
// interleaved rounds; the ratio lines at the end show the medians' ratio and the rounds' spread.
#include <cairo.h>

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BootedPhone.h"
#include "DrawingScene.h"
#include "RatioReporter.h"
#include "platform/base/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "player/TLViewController.h"

namespace {

std::optional<BootedPhone> phone;
std::optional<DrawingScene> scene;
// The rectangles each case redrew in its last frame, for its copy floor.
std::map<std::string, std::vector<gfx::Rect>> damageOf;

// Shows the phone, or the drawing benchmark's scene in front of it.
void showScene(bool shown) {
    scene->setShown(shown);
    BootedPhone::settle();
}

bool ready(benchmark::State& state) {
    if (!phone->controller || !phone->controller->tuneletView()) {
        state.SkipWithError("the shell made no player");
        return false;
    }
    showScene(false);
    phone->controller->setPlayerOpen(false);
    BootedPhone::settle();
    return true;
}

double area(const std::vector<gfx::Rect>& rects) {
    double sum = 0;
    for (const auto& r : rects) sum += r.width() * r.height();
    return sum;
}

// Runs `step` then draws what it changed, once per iteration, with pictures kept as the window keeps them.
template <typename Step>
void measureFrames(benchmark::State& state, const std::string& name, Step step) {
    render::Renderer renderer;
    renderer.renderAll();
    // Two frames of the case before timing: what stays the same is kept by then, as in a gesture
    // that has begun.
    for (int i = 0; i < 2; ++i) {
        step(i);
        renderer.renderIfNeeded();
    }
    int i = 2;
    double damaged = 0;
    for (auto _ : state) {
        step(i++);
        if (!renderer.renderIfNeeded()) {
            state.SkipWithError("the step drew nothing");
            break;
        }
        damaged += area(renderer.lastRedrawnRects());
    }
    damageOf[name] = renderer.lastRedrawnRects();
    const double screen = 750.0 * 1334.0;
    state.counters["damaged_share"] = damaged / (screen * double(state.iterations()));
}

void Drag(benchmark::State& state) {
    if (!ready(state)) return;
    auto player = phone->controller->tuneletView();
    const gfx::Point home = player->center();
    // A finger's path: a few points a frame, off the pixel grid, back and forth.
    measureFrames(state, "Drag", [&](int i) {
        const double t = (i % 40) < 20 ? (i % 20) : 20 - (i % 20);
        player->setCenter({home.x + 3.3 * t, home.y + 2.1 * t});
    });
    player->setCenter(home);
}

void Pinch(benchmark::State& state) {
    if (!ready(state)) return;
    auto player = phone->controller->tuneletView();
    const gfx::AffineTransform before = player->transform();
    measureFrames(state, "Pinch", [&](int i) {
        const double t = (i % 20) < 10 ? (i % 10) : 10 - (i % 10);
        player->setTransform(before.scaled(1 + 0.02 * t, 1 + 0.02 * t));
    });
    player->setTransform(before);
}

void MarqueeInPlayer(benchmark::State& state) {
    if (!ready(state)) return;
    phone->controller->setPlayerOpen(true);
    phone->controller->songTitle()->setText("The Long Way Round the Lighthouse on a Tuesday Evening in November");
    BootedPhone::settle();
    if (!phone->controller->songTitle()->contentChangesWithTime()) {
        state.SkipWithError("the open player's title does not scroll");
        return;
    }
    measureFrames(state, "MarqueeInPlayer", [](int) { base::RunLoop::main().runFor(ui::MarqueeLabel::kFrameInterval); });
    phone->controller->setPlayerOpen(false);
}

// The drawing benchmark's scene: a marquee frame with its pictures kept.
void SceneMarquee(benchmark::State& state) {
    showScene(true);
    measureFrames(state, "SceneMarquee", [](int) { DrawingScene::nextFrame(); });
    showScene(false);
}

// Nothing changed, the whole screen drawn again (a window exposed): from kept pictures.
void StillFrame(benchmark::State& state) {
    if (!ready(state)) return;
    render::Renderer renderer;
    for (int i = 0; i < 3; ++i) renderer.renderAll();
    for (auto _ : state) renderer.renderAll();
}

// The whole screen drawn from scratch, nothing kept: the baseline the old renderer paid per frame.
void FullRedraw(benchmark::State& state) {
    if (!ready(state)) return;
    render::Renderer renderer;
    renderer.setKeepsPictures(false);
    for (auto _ : state) renderer.renderAll();
}

// A case's redrawn rectangles copied from one frame into another.
void CopyFloor(benchmark::State& state, const std::string& name) {
    auto it = damageOf.find(name);
    if (it == damageOf.end() || it->second.empty()) {
        state.SkipWithError("its case has not run");
        return;
    }
    cairo_surface_t* from = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 750, 1334);
    cairo_surface_t* to = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 750, 1334);
    {
        // Something to copy: a surface cairo knows to be clear would be copied as a no-op.
        cairo_t* cr = cairo_create(from);
        cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, 750, 1334);
        cairo_pattern_add_color_stop_rgba(ramp, 0, 0.1, 0.5, 0.9, 1);
        cairo_pattern_add_color_stop_rgba(ramp, 1, 0.9, 0.4, 0.1, 0.8);
        cairo_set_source(cr, ramp);
        cairo_paint(cr);
        cairo_pattern_destroy(ramp);
        cairo_destroy(cr);
    }
    for (auto _ : state) {
        cairo_t* cr = cairo_create(to);
        for (const auto& r : it->second) cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        cairo_clip(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, from, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(to);
        benchmark::ClobberMemory();
    }
    cairo_surface_destroy(from);
    cairo_surface_destroy(to);
}

} // namespace

BENCHMARK(Drag)->Unit(benchmark::kMicrosecond);
BENCHMARK(Pinch)->Unit(benchmark::kMicrosecond);
BENCHMARK(MarqueeInPlayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(SceneMarquee)->Unit(benchmark::kMicrosecond);
BENCHMARK(StillFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(FullRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CopyFloor, Drag, std::string("Drag"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CopyFloor, Pinch, std::string("Pinch"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CopyFloor, MarqueeInPlayer, std::string("MarqueeInPlayer"))->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    phone.emplace("tl-bench-frames");
    scene.emplace();
    RatioReporter reporter;
    reporter.addRatio("drag: frame / copy floor", "Drag", "CopyFloor/Drag");
    reporter.addRatio("drag: frame / full redraw", "Drag", "FullRedraw");
    reporter.addRatio("pinch: frame / full redraw", "Pinch", "FullRedraw");
    reporter.addRatio("pinch: frame / copy floor", "Pinch", "CopyFloor/Pinch");
    reporter.addRatio("marquee in player: frame / scene frame", "MarqueeInPlayer", "SceneMarquee");
    reporter.addRatio("marquee in player: frame / copy floor", "MarqueeInPlayer", "CopyFloor/MarqueeInPlayer");
    reporter.addRatio("marquee in player: frame / full redraw", "MarqueeInPlayer", "FullRedraw");
    reporter.addRatio("scene marquee: frame / full redraw", "SceneMarquee", "FullRedraw");
    reporter.addRatio("still frame: whole screen kept / full redraw", "StillFrame", "FullRedraw");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    scene.reset();
    phone.reset();
    return 0;
}
