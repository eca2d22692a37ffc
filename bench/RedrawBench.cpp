// Drawing costs on a full phone screen (a grid of rounded icons with labels, a player panel with
// its artwork and a scrolling title): a full-screen redraw, the frame in which only the marquee
// moved (damage regions as clips), and the speaker thumb drawn at a new volume level. Ratios to
// the full-screen redraw, and the speaker to an empty canvas of its size, come after the table.
#include "RatioReporter.h"
#include "controls/QVVolumeAnimation.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ImageContext.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using gfx::Color;
using gfx::Rect;

gfx::ImageRef gradientArtwork(int side) {
    std::vector<uint8_t> pixels(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &pixels[(size_t(y) * side + x) * 4];
            p[0] = uint8_t(x * 255 / side);
            p[1] = uint8_t(y * 255 / side);
            p[2] = uint8_t(128 + 100 * std::sin(x / 17.0));
            p[3] = 255;
        }
    return gfx::Image::create(side, side, std::move(pixels), 2);
}

// The scene lives for the whole run on a virtual clock, so each frame moves the marquee by
// exactly one frame's distance.
struct Scene {
    std::shared_ptr<base::VirtualClock> clock = std::make_shared<base::VirtualClock>();
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::MarqueeLabel> title;

    Scene() {
        base::RunLoop::main().setClock(clock);
        ui::Screen::main().setProfile(ui::DeviceProfile::Phone);
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(Color::rgba(0.1, 0.2, 0.35));
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 4; ++column) {
                Rect frame(27 + column * 88, 40 + row * 100, 60, 60);
                auto icon = std::make_shared<ui::View>(frame);
                icon->setBackgroundColor(Color::rgba(0.2 * column, 0.15 * row, 0.8));
                icon->layer().setCornerRadius(13);
                window->addSubview(icon);
                auto name = std::make_shared<ui::Label>(Rect(frame.minX() - 10, frame.maxY() + 4, 80, 14));
                name->setText("App " + std::to_string(row * 4 + column));
                name->setFont(gfx::Font::system(11));
                name->setTextColor(Color::white());
                name->setTextAlignment(ui::TextAlignment::Center);
                window->addSubview(name);
            }
        auto panel = std::make_shared<ui::View>(Rect(20, 420, 335, 220));
        panel->setBackgroundColor(Color::rgba(0, 0, 0, 0.6));
        panel->layer().setCornerRadius(20);
        window->addSubview(panel);
        auto artwork = std::make_shared<ui::ImageView>(Rect(10, 25, 170, 170));
        artwork->setImage(gradientArtwork(340));
        panel->addSubview(artwork);
        title = std::make_shared<ui::MarqueeLabel>(Rect(190, 40, 135, 24));
        title->setFont(gfx::Font::system(17));
        title->setTextColor(Color::white());
        title->setPauseInterval(0);
        title->setText("A title far too long for the room it has, so it scrolls");
        panel->addSubview(title);
        window->makeKeyAndVisible();
    }
    ~Scene() { window->setHidden(true); }

    void nextFrame() { base::RunLoop::main().runFor(ui::MarqueeLabel::kFrameInterval); }
};

Scene& scene() {
    static Scene shared;
    return shared;
}

void FullRedraw(benchmark::State& state) {
    render::Renderer renderer;
    for (auto _ : state) {
        scene().nextFrame();
        renderer.renderAll();
    }
}

void MarqueeFrame(benchmark::State& state) {
    render::Renderer renderer;
    renderer.renderAll();
    double damaged = 0, frames = 0;
    for (auto _ : state) {
        scene().nextFrame();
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
