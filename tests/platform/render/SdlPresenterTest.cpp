/*
 * Runs the presenter against SDL's off-screen driver: a frame goes out when the screen has
 * changed, and queued SDL mouse events come back as pointer events in points. The test pushes raw
 * events, calls pumpEvents, and reads what the handler collected.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/render/SdlPresenter.h"
#include "platform/ui/Window.h"
#include "RenderTestSupport.h"

using namespace render;

namespace {

class RenderSdlPresenterTest : public render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A window without a display: SDL's off-screen video driver.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(gfx::Color::white());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window->setHidden(true);
        RenderTest::TearDown();
    }
    // Coordinates are in window pixels. Motion and button events keep theirs in different members
    // of the SDL_Event union, so the type picks which one to fill.
    static void push(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
    std::shared_ptr<ui::Window> window;
};

} // namespace

TEST_F(RenderSdlPresenterTest, PresentsOnlyChangedFramesAndHandsOverInputInPoints) {
    Renderer renderer;
    SdlPresenter presenter(renderer, 2);
    // Skipping leaves the test body, but TearDown still runs and hides the window.
    if (!presenter.open()) GTEST_SKIP() << "SDL has no off-screen video driver here";

    EXPECT_TRUE(presenter.presentIfNeeded());
    EXPECT_FALSE(presenter.presentIfNeeded()) << "a still screen shows no new frame";
    window->setBackgroundColor(gfx::Color::black());
    EXPECT_TRUE(presenter.presentIfNeeded());
    EXPECT_EQ(presenter.framesPresented(), 2u);

    std::vector<SdlPresenter::PointerEvent> seen;
    presenter.setHandlers({.pointer = [&](const SdlPresenter::PointerEvent& e) { seen.push_back(e); }});
    presenter.pumpEvents(); // drop whatever the window's opening queued
    seen.clear();
    push(SDL_MOUSEMOTION, 10, 10); // hovering: not a touch
    push(SDL_MOUSEBUTTONDOWN, 100, 200);
    push(SDL_MOUSEMOTION, 120, 260);
    push(SDL_MOUSEBUTTONUP, 130, 270);
    presenter.pumpEvents();
    using Phase = SdlPresenter::PointerEvent::Phase;
    // Of the four pushed events the hover is dropped, since no button was down. The presenter's
    // scale of 2 halves the positions: (100, 200) becomes (50, 100) and (130, 270) becomes (65,
    // 135).
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].phase, Phase::Down);
    EXPECT_EQ(seen[0].location, (gfx::Point{50, 100}));
    EXPECT_EQ(seen[1].phase, Phase::Moved);
    EXPECT_EQ(seen[1].location, (gfx::Point{60, 130}));
    EXPECT_EQ(seen[2].phase, Phase::Up);
    EXPECT_EQ(seen[2].location, (gfx::Point{65, 135}));
}
