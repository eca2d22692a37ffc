// The player's layout pass on the booted shell's home screen, beside a full-screen redraw of the
// same screen: one frame's pass (the player's root view marked, the toolkit's pass run as the run
// loop runs it), on the home screen and system-wide; the frame drawn after a pass that changed
// nothing; and the rebuild a settings change sets off. The system log line every pass writes is
// measured on its own so its share of the pass shows.
//
// The shell boots on the virtual clock in a temporary device root with the build's artworks
// copied in, so the player shows its default artwork as on a fresh install.
#include "BootedPhone.h"
#include "RatioReporter.h"
#include "common/TLBaseView.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "player/PIUIImageView.h"
#include "player/PlayerState.h"
#include "player/TLViewController.h"
#include "shell/ProcessState.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// The modes as the benchmarks' arguments, by their stored values.
constexpr int64_t kHomeScreen = int64_t(PresentationMode::HomeScreen);
constexpr int64_t kSystemWide = int64_t(PresentationMode::SystemWide);

bool near(double a, double b) {
    return std::abs(a - b) < 1e-6;
}

struct Phone : BootedPhone {
    Phone() : BootedPhone("tl-bench-layout") {}

    // One frame's layout of the player: its root view marked, the pass run on the loop's next turn.
    void layoutPass() const {
        root->setNeedsLayout();
        base::RunLoop::main().runUntilIdle();
    }

    // Where the pass must leave the player's views, or what is wrong.
    std::optional<std::string> laidOutWrongly(PresentationMode mode) const {
        if (controller->mode() != mode)
            return "the player is not in mode " + std::to_string(int64_t(mode));
        const auto& player = controller->tuneletView();
        if (!containerView || !player || !controller->musicCoverView() || !controller->songTitle())
            return "the player's views were not built";
        auto parent = containerView->superview();
        if (!parent || (mode == PresentationMode::HomeScreen) != (parent == root))
            return "the container is not where the mode puts it";
        gfx::Size page = controller->homeScreenView()->frame().size;
        double statusBar = ui::Application::shared().statusBarFrame().size.height;
        gfx::Rect expectedRoot{page.width * selectedHomePage, -statusBar, page.width,
                               page.height + statusBar};
        if (!(root->frame() == expectedRoot))
            return "the root view does not cover page " + std::to_string(selectedHomePage);
        if (!(containerView->frame() == parent->bounds()))
            return "the container does not fill its parent";
        gfx::Size room = parent->bounds().size, size = player->frame().size;
        if (size.width <= 0 || !near(player->transform().a, controller->scale()))
            return "the player is not scaled";
        gfx::Point ref = controller->centerRef();
        gfx::Point centre{std::floor(room.width - size.width) * ref.x + std::ceil(size.width * 0.5),
                          std::floor(room.height - size.height) * ref.y + std::ceil(size.height * 0.5)};
        if (!near(player->center().x, centre.x) || !near(player->center().y, centre.y))
            return "the player is not placed at its reference";
        auto shown = player->screenRect();
        if (!shown || !shown->intersects(ui::Screen::main().bounds()))
            return "the player is not on the screen";
        return std::nullopt;
    }

    // Knocks the player's views out of place and runs one pass: it must put them back, so a pass
    // that does not run (or does nothing) cannot be measured as a cheap one.
    std::optional<std::string> passRestoresLayout(PresentationMode mode) const {
        root->setFrame({});
        controller->tuneletView()->setCenter({1, 1});
        containerView->setFrame({0, 0, 10, 10});
        layoutPass();
        return laidOutWrongly(mode);
    }
};

std::optional<Phone> phone;

bool ready(benchmark::State& state, PresentationMode mode) {
    if (!phone->controller || !containerView || !phone->controller->tuneletView()) {
        state.SkipWithError("the shell made no player");
        return false;
    }
    phone->placeIn(mode);
    if (auto wrong = phone->passRestoresLayout(mode)) {
        state.SkipWithError(wrong->c_str());
        return false;
    }
    return true;
}

void LayoutPass(benchmark::State& state) {
    const auto mode = PresentationMode(state.range(0));
    if (!ready(state, mode))
        return;
    for (auto _ : state) {
        phone->layoutPass();
        if (phone->root->needsLayout()) {
            state.SkipWithError("the layout pass did not run");
            break;
        }
    }
}

// The frame drawn after a pass in which nothing moved: what the pass itself marks for redrawing.
void FrameAfterLayoutPass(benchmark::State& state) {
    const auto mode = PresentationMode(state.range(0));
    if (!ready(state, mode))
        return;
    render::Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    renderer.renderAll();
    double damaged = 0, frames = 0;
    const double screenPixels =
        double(renderer.screenImage()->pixelWidth()) * renderer.screenImage()->pixelHeight();
    for (auto _ : state) {
        phone->layoutPass();
        if (renderer.renderIfNeeded())
            ++frames;
        for (const gfx::Rect& r : renderer.lastRedrawnRects())
            damaged += r.width() * r.height();
    }
    state.counters["damaged_share"] = damaged / (screenPixels * double(state.iterations()));
    state.counters["drawn_share"] = frames / double(state.iterations());
}

void FullRedraw(benchmark::State& state) {
    const auto mode = PresentationMode(state.range(0));
    if (!ready(state, mode))
        return;
    render::Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    for (auto _ : state)
        renderer.renderAll();
}

// What the settings-change handler runs, then the loop turn it queues (the song's artwork and
// colours read again, the new views' first layout). The 0.6 s placing animation is settled outside
// the timing, and the new player is checked every time.
void Rebuild(benchmark::State& state) {
    if (!ready(state, PresentationMode::HomeScreen))
        return;
    const uint64_t viewsBefore = ui::View::liveCount();
    for (auto _ : state) {
        phone->controller->reloadTuneletViews();
        base::RunLoop::main().runUntilIdle();
        state.PauseTiming();
        Phone::settle();
        auto wrong = phone->laidOutWrongly(PresentationMode::HomeScreen);
        state.ResumeTiming();
        if (wrong) {
            state.SkipWithError(wrong->c_str());
            break;
        }
    }
    // Views left alive by the rebuilds (the old player's must all go).
    state.counters["views_left"] = double(ui::View::liveCount()) - double(viewsBefore);
}

// The song part of the rebuild alone: now-playing info asked for, the artwork decoded and its
// colour scheme found, the views updated (their cross-dissolve settled outside the timing).
void SongReload(benchmark::State& state) {
    if (!ready(state, PresentationMode::HomeScreen))
        return;
    for (auto _ : state) {
        phone->controller->reload();
        base::RunLoop::main().runUntilIdle();
        state.PauseTiming();
        Phone::settle();
        state.ResumeTiming();
    }
}

void LogLine(benchmark::State& state) {
    for (auto _ : state)
        base::log("1234");
}

} // namespace

BENCHMARK(LayoutPass)->ArgName("mode")->Arg(kHomeScreen)->Arg(kSystemWide)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameAfterLayoutPass)
    ->ArgName("mode")
    ->Arg(kHomeScreen)
    ->Arg(kSystemWide)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FullRedraw)->ArgName("mode")->Arg(kHomeScreen)->Arg(kSystemWide)->Unit(benchmark::kMicrosecond);
BENCHMARK(Rebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(SongReload)->Unit(benchmark::kMicrosecond);
BENCHMARK(LogLine)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    phone.emplace();
    RatioReporter reporter;
    for (const char* mode : {"1", "2"}) {
        const std::string m = std::string("/mode:") + mode;
        const std::string where = mode[0] == '1' ? "home screen" : "system-wide";
        reporter.addRatio("layout pass / full-screen redraw, " + where, "LayoutPass" + m, "FullRedraw" + m);
        reporter.addRatio("frame after a still layout pass / full redraw, " + where,
                          "FrameAfterLayoutPass" + m, "FullRedraw" + m);
    }
    reporter.addRatio("rebuild after a settings change / full-screen redraw", "Rebuild", "FullRedraw/mode:1");
    reporter.addRatio("song reload / rebuild", "SongReload", "Rebuild");
    reporter.addRatio("system log line / layout pass, home screen", "LogLine", "LayoutPass/mode:1");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    phone.reset();
    return 0;
}
