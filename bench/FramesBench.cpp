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

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BootedPhone.h"
#include "DrawingScene.h"
#include "RatioReporter.h"
#include "platform/base/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "player/TLViewController.h"

namespace {

std::optional<BootedPhone> phone;
std::optional<DrawingScene> scene;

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
    for (const auto& r : rects)
        sum += r.width() * r.height();
    return sum;
}

// One case: what it sets up, the change of its i-th frame, and how it puts things back.
struct Case {
    std::function<bool()> enter;
    std::function<void(int)> step;
    std::function<void()> leave;
};

gfx::Point dragHome;
gfx::AffineTransform pinchHome;

const std::map<std::string, Case>& cases() {
    static const std::map<std::string, Case> all{
        // A finger's path: a few points a frame, off the pixel grid, back and forth.
        {"Drag",
         {[] {
              dragHome = phone->controller->tuneletView()->center();
              return true;
          },
          [](int i) {
              const double t = (i % 40) < 20 ? (i % 20) : 20 - (i % 20);
              phone->controller->tuneletView()->setCenter({dragHome.x + 3.3 * t, dragHome.y + 2.1 * t});
          },
          [] { phone->controller->tuneletView()->setCenter(dragHome); }}},
        {"Pinch",
         {[] {
              pinchHome = phone->controller->tuneletView()->transform();
              return true;
          },
          [](int i) {
              const double t = (i % 20) < 10 ? (i % 10) : 10 - (i % 10);
              phone->controller->tuneletView()->setTransform(pinchHome.scaled(1 + 0.02 * t, 1 + 0.02 * t));
          },
          [] { phone->controller->tuneletView()->setTransform(pinchHome); }}},
        {"MarqueeInPlayer",
         {[] {
              phone->controller->setPlayerOpen(true);
              phone->controller->songTitle()->setText(
                  "The Long Way Round the Lighthouse on a Tuesday Evening in November");
              BootedPhone::settle();
              return phone->controller->songTitle()->contentChangesWithTime();
          },
          [](int) { base::RunLoop::main().runFor(ui::MarqueeLabel::kFrameInterval); },
          [] { phone->controller->setPlayerOpen(false); }}},
        // The drawing benchmark's scene in front of the phone.
        {"SceneMarquee",
         {[] {
              showScene(true);
              return true;
          },
          [](int) { DrawingScene::nextFrame(); }, [] { showScene(false); }}},
    };
    return all;
}

// Runs a case's frames, each its step and the drawing of what it changed, with pictures kept as
// the window keeps them; times them when `state` is given. Answers the last frame's rectangles.
std::vector<gfx::Rect> runFrames(benchmark::State* state, const std::string& name, int untimed) {
    const Case& c = cases().at(name);
    if (!c.enter()) {
        if (state)
            state->SkipWithError("the case could not be set up");
        c.leave();
        return {};
    }
    render::Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    renderer.renderAll();
    // Frames before timing: what stays the same is kept by then, as in a gesture that has begun.
    int i = 0;
    for (; i < untimed; ++i) {
        c.step(i);
        renderer.renderIfNeeded();
    }
    if (state) {
        double damaged = 0;
        for (auto _ : *state) {
            c.step(i++);
            if (!renderer.renderIfNeeded()) {
                state->SkipWithError("the step drew nothing");
                break;
            }
            damaged += area(renderer.lastRedrawnRects());
        }
        state->counters["damaged_share"] = damaged / (750.0 * 1334.0 * double(state->iterations()));
    }
    auto rects = renderer.lastRedrawnRects();
    c.leave();
    BootedPhone::settle();
    return rects;
}

void Frames(benchmark::State& state, const std::string& name) {
    if (ready(state))
        runFrames(&state, name, 2);
}

// Nothing changed, the whole screen drawn again (a window exposed): from kept pictures.
void StillFrame(benchmark::State& state) {
    if (!ready(state))
        return;
    render::Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    for (int i = 0; i < 3; ++i)
        renderer.renderAll();
    for (auto _ : state)
        renderer.renderAll();
}

// The whole screen drawn from scratch, nothing kept: the baseline the old renderer paid per frame.
void FullRedraw(benchmark::State& state) {
    if (!ready(state))
        return;
    render::Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    renderer.setKeepsPictures(false);
    for (auto _ : state)
        renderer.renderAll();
}

// A case's redrawn rectangles copied from one frame into another.
void CopyFloor(benchmark::State& state, const std::string& name) {
    if (!ready(state))
        return;
    const std::vector<gfx::Rect> damage = runFrames(nullptr, name, 3);
    if (damage.empty()) {
        state.SkipWithError("its case drew nothing");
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
        for (const auto& r : damage)
            cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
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

BENCHMARK_CAPTURE(Frames, Drag, std::string("Drag"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frames, Pinch, std::string("Pinch"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frames, MarqueeInPlayer, std::string("MarqueeInPlayer"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frames, SceneMarquee, std::string("SceneMarquee"))->Unit(benchmark::kMicrosecond);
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
    reporter.addRatio("drag: frame / copy floor", "Frames/Drag", "CopyFloor/Drag");
    reporter.addRatio("drag: frame / full redraw", "Frames/Drag", "FullRedraw");
    reporter.addRatio("pinch: frame / full redraw", "Frames/Pinch", "FullRedraw");
    reporter.addRatio("pinch: frame / copy floor", "Frames/Pinch", "CopyFloor/Pinch");
    reporter.addRatio("marquee in player: frame / scene frame", "Frames/MarqueeInPlayer",
                      "Frames/SceneMarquee");
    reporter.addRatio("marquee in player: frame / copy floor", "Frames/MarqueeInPlayer",
                      "CopyFloor/MarqueeInPlayer");
    reporter.addRatio("marquee in player: frame / full redraw", "Frames/MarqueeInPlayer", "FullRedraw");
    reporter.addRatio("scene marquee: frame / full redraw", "Frames/SceneMarquee", "FullRedraw");
    reporter.addRatio("still frame: whole screen kept / full redraw", "StillFrame", "FullRedraw");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    scene.reset();
    phone.reset();
    return 0;
}
