/*
 * Drives a presenter against an SDL window and checks both directions: rendered frames going out
 * to the window's pixels, and SDL events coming back as pointer, touch and quit callbacks. The
 * fixture keeps one ui::Window visible, and tests alter it or its subviews to make the next frame
 * differ. Each test builds its own renderer and presenter on the shared application, screen and
 * main run loop. Synthetic input waits in SDL's queue until pumpEvents runs, either called
 * directly or through the loop once the presenter is attached. Pixel comparisons use 0xRRGGBB
 * values, without alpha.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/present/SdlPresenter.h"
#include "platform/render/RenderTestSupport.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

// Last: Xlib's macros (None, Status) would clash with the project's names.
#include <SDL_syswm.h>

using namespace present;
using render::Renderer;

namespace {

class PresentSdlPresenterTest : public render::testing::RenderTest {
  protected:
    // The driver name has to be in the environment before a presenter opens, because SDL reads it
    // when its video part starts. It is set anew for each test, which also undoes the X11 test's
    // own choice.
    void SetUp() override {
        RenderTest::SetUp();
        // A window without a display: SDL's off-screen video driver.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(gfx::Color::white());
        window->makeKeyAndVisible();
    }
    // The application is shared between tests, so the window is hidden rather than left on screen
    // for the next one.
    void TearDown() override {
        window->setHidden(true);
        RenderTest::TearDown();
    }
    // Queues an event at window pixel (x, y); the presenter sees it only when events are next
    // pumped. Any type other than motion is filled in as a left-button event, since the two kinds
    // keep their coordinates in different members of the union.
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

TEST_F(PresentSdlPresenterTest, PresentsOnlyChangedFramesAndHandsOverInputInPoints) {
    Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    SdlPresenter presenter(renderer, 2);
    if (!presenter.open())
        GTEST_SKIP() << "SDL has no off-screen video driver here";

    // The first frame counts as a change, and a second call with nothing altered must show none.
    // The total of 2 below is that first frame plus the black one.
    EXPECT_TRUE(presenter.presentIfNeeded());
    EXPECT_FALSE(presenter.presentIfNeeded()) << "a still screen shows no new frame";
    window->setBackgroundColor(gfx::Color::black());
    EXPECT_TRUE(presenter.presentIfNeeded());
    EXPECT_EQ(presenter.framesPresented(), 2u);

    std::vector<SdlPresenter::PointerEvent> seen;
    presenter.setHandlers({.pointer = [&](const SdlPresenter::PointerEvent& e) { seen.push_back(e); }});
    presenter.pumpEvents(); // drop whatever the window's opening queued
    // The handler was already set while the queue was drained, so anything it caught then is
    // thrown away here.
    seen.clear();
    push(SDL_MOUSEMOTION, 10, 10); // hovering: not a touch
    push(SDL_MOUSEBUTTONDOWN, 100, 200);
    push(SDL_MOUSEMOTION, 120, 260);
    push(SDL_MOUSEBUTTONUP, 130, 270);
    presenter.pumpEvents();
    using Phase = SdlPresenter::PointerEvent::Phase;
    // Four events went in and three come out, as the motion before the press is dropped. Locations
    // are window pixels divided by the zoom of 2: 100, 200 becomes 50, 100 and 130, 270 becomes
    // 65, 135.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].phase, Phase::Down);
    EXPECT_EQ(seen[0].location, (gfx::Point{50, 100}));
    EXPECT_EQ(seen[1].phase, Phase::Moved);
    EXPECT_EQ(seen[1].location, (gfx::Point{60, 130}));
    EXPECT_EQ(seen[2].phase, Phase::Up);
    EXPECT_EQ(seen[2].location, (gfx::Point{65, 135}));
}

// A touch screen's fingers come as touches in points, each by its own ids; the mouse SDL makes
// of the first finger is no pointer event, and the real mouse still is.
TEST_F(PresentSdlPresenterTest, FingersAreTouchesInPointsAndTheirMouseIsLeftOut) {
    Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    SdlPresenter presenter(renderer, 2);
    if (!presenter.open())
        GTEST_SKIP() << "SDL has no off-screen video driver here";
    int width = 0, height = 0;
    // SDL gives finger positions as fractions of the window from 0 to 1, so the expected points
    // depend on the window's real size.
    SDL_GetWindowSize(presenter.window(), &width, &height);
    std::vector<SdlPresenter::TouchEvent> touches;
    std::vector<SdlPresenter::PointerEvent> pointer;
    presenter.setHandlers({.pointer = [&](const auto& e) { pointer.push_back(e); },
                           .touch = [&](const auto& e) { touches.push_back(e); }});
    presenter.pumpEvents();
    using Phase = SdlPresenter::TouchEvent::Phase;
    // The two fingers overlap in time, and finger 4 lifts at the opposite corner from where it
    // came down, so an id or a position taken from the wrong event would show. The coordinates
    // include both ends of the range, 0 and 1.
    const struct {
        Uint32 type;
        SDL_FingerID finger;
        float x, y;
        Phase phase;
    } fingers[] = {
        {SDL_FINGERDOWN, 3, 0.5f, 0.25f, Phase::Down},
        {SDL_FINGERDOWN, 4, 0.0f, 1.0f, Phase::Down},
        {SDL_FINGERMOTION, 3, 0.75f, 0.5f, Phase::Moved},
        {SDL_FINGERUP, 4, 1.0f, 0.0f, Phase::Up},
    };
    for (const auto& f : fingers) {
        SDL_Event e{};
        e.type = f.type;
        e.tfinger.touchId = 9;
        e.tfinger.fingerId = f.finger;
        e.tfinger.x = f.x;
        e.tfinger.y = f.y;
        SDL_PushEvent(&e);
        // Events pushed straight into the queue bypass the step where SDL makes mouse events out
        // of touches, so the test adds that mouse event itself, marked with SDL_TOUCH_MOUSEID.
        SDL_Event mouse{};
        mouse.type = f.type == SDL_FINGERMOTION ? SDL_MOUSEMOTION
                     : f.type == SDL_FINGERDOWN ? SDL_MOUSEBUTTONDOWN
                                                : SDL_MOUSEBUTTONUP;
        if (mouse.type == SDL_MOUSEMOTION) {
            mouse.motion.which = SDL_TOUCH_MOUSEID;
            // With the left button held this motion looks like a real drag, so only its mouse id
            // tells that it came from a finger.
            mouse.motion.state = SDL_BUTTON_LMASK;
        } else {
            mouse.button.which = SDL_TOUCH_MOUSEID;
            mouse.button.button = SDL_BUTTON_LEFT;
        }
        SDL_PushEvent(&mouse);
    }
    // A press from the ordinary mouse, which must still get through; at zoom 2 it arrives as 10,
    // 20.
    push(SDL_MOUSEBUTTONDOWN, 20, 40);
    presenter.pumpEvents();
    ASSERT_EQ(touches.size(), std::size(fingers));
    for (size_t i = 0; i < touches.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(touches[i].phase, fingers[i].phase);
        EXPECT_EQ(touches[i].device, 9);
        EXPECT_EQ(touches[i].finger, fingers[i].finger);
        // Fraction times window size gives pixels, and the zoom of 2 halves them to points: an x
        // of 0.75 lands at three eighths of the width in pixels.
        EXPECT_DOUBLE_EQ(touches[i].location.x, fingers[i].x * width / 2);
        EXPECT_DOUBLE_EQ(touches[i].location.y, fingers[i].y * height / 2);
    }
    ASSERT_EQ(pointer.size(), 1u) << "only the real mouse's press";
    EXPECT_EQ(pointer[0].location, (gfx::Point{10, 20}));
}

// Reads the window's surface back as tightly packed rows of 0xRRGGBB. The surface's own format and
// pitch depend on the driver, so SDL converts it first. The surface belongs to SDL and is not
// freed here.
std::vector<uint32_t> windowPixels(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    std::vector<uint32_t> pixels(size_t(surface->w) * surface->h);
    SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                      SDL_PIXELFORMAT_ARGB8888, pixels.data(), surface->w * 4);
    // The top byte holds no colour and may differ between the two sides of a comparison.
    for (auto& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// Only the redrawn rectangles are scaled and shown; the window must still show exactly what a
// whole pass would: the renderer's frame itself at one window pixel per frame pixel, and at any
// other zoom the same picture as the window redrawn whole (no seams around the patches).
TEST_F(PresentSdlPresenterTest, WindowShowsTheFrameAfterPartialUpdates) {
    // The screen's own scale maps frame pixels to window pixels one to one; 1.25 forces the
    // presenter to resample.
    for (double zoom : {ui::Screen::main().scale(), 1.25}) {
        SCOPED_TRACE(::testing::Message() << "zoom " << zoom);
        Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
        SdlPresenter presenter(renderer, zoom);
        if (!presenter.open())
            GTEST_SKIP() << "SDL has no off-screen video driver here";
        // Rows are found through cairo's stride, which may be wider than the visible pixels.
        auto frameShown = [&] {
            cairo_surface_t* frame = renderer.surface();
            const int w = cairo_image_surface_get_width(frame), h = cairo_image_surface_get_height(frame);
            const int stride = cairo_image_surface_get_stride(frame);
            const uint8_t* data = cairo_image_surface_get_data(frame);
            std::vector<uint32_t> pixels(size_t(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    pixels[size_t(y) * w + x] =
                        reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x] & 0xFFFFFF;
            return pixels;
        };
        // An exposed event makes the presenter show the whole window again although no view
        // changed, which gives a reference picture for zooms where frame and window pixels do not
        // match. It repaints the window, so pixels to be checked must be read before it is called.
        auto wholeWindow = [&] {
            SDL_Event exposed{};
            exposed.type = SDL_WINDOWEVENT;
            exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
            SDL_PushEvent(&exposed);
            presenter.pumpEvents();
            EXPECT_TRUE(presenter.presentIfNeeded());
            return windowPixels(presenter.window());
        };
        auto expected = [&] { return zoom == ui::Screen::main().scale() ? frameShown() : wholeWindow(); };

        ASSERT_TRUE(presenter.presentIfNeeded());
        EXPECT_EQ(windowPixels(presenter.window()), expected());
        auto box = std::make_shared<ui::View>();
        // At zoom 1.25 the left edge falls on window pixel 16.25 and the top on 33.75, so the
        // patch has to blend its borders just as a full pass does.
        box->setFrame({13, 27, 31, 9});
        box->setBackgroundColor(gfx::Color::fromBytes(255, 0, 0));
        window->addSubview(box);
        ASSERT_TRUE(presenter.presentIfNeeded());
        ASSERT_EQ(renderer.lastRedrawnRects().size(), 1u);
        EXPECT_LT(renderer.lastRedrawnRects()[0].width(), 100) << "the case needs a partial redraw";
        // Copied before expected() runs, because at 1.25 that call repaints the very window under
        // test.
        std::vector<uint32_t> patched = windowPixels(presenter.window());
        EXPECT_EQ(patched, expected());
        box->setFrame({40.5, 60.25, 5, 5}); // two rectangles: where it was and where it is
        ASSERT_TRUE(presenter.presentIfNeeded());
        patched = windowPixels(presenter.window());
        EXPECT_EQ(patched, expected());
        // The fixture's window outlives this round, so the box is removed and the removal
        // presented before the next zoom starts.
        box->removeFromSuperview();
        presenter.presentIfNeeded();
    }
}

// A whole frame drawn for someone else between two presents (a screenshot) takes the changes
// with it: the window must show that frame, not wait for damage that no longer comes.
TEST_F(PresentSdlPresenterTest, FramesDrawnForOthersReachTheWindowWhole) {
    Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    // At the screen's scale one window pixel is one frame pixel, so the two can be compared
    // directly.
    SdlPresenter presenter(renderer, ui::Screen::main().scale());
    if (!presenter.open())
        GTEST_SKIP() << "SDL has no off-screen video driver here";
    ASSERT_TRUE(presenter.presentIfNeeded());
    // Packs the image's first three bytes of every four into the same 0xRRGGBB form that
    // windowPixels returns.
    auto frameShown = [&] {
        auto image = renderer.screenImage();
        std::vector<uint32_t> pixels;
        for (size_t i = 0; i < image->pixels().size(); i += 4)
            pixels.push_back(uint32_t(image->pixels()[i]) << 16 | uint32_t(image->pixels()[i + 1]) << 8 |
                             image->pixels()[i + 2]);
        return pixels;
    };
    auto box = std::make_shared<ui::View>();
    box->setFrame({13, 27, 31, 9});
    box->setBackgroundColor(gfx::Color::fromBytes(255, 0, 0));
    window->addSubview(box);
    renderer.renderAll(); // a screenshot
    EXPECT_TRUE(presenter.presentIfNeeded());
    EXPECT_EQ(windowPixels(presenter.window()), frameShown());

    // One frame drawn in between whose rectangles are not the next frame's.
    box->setFrame({100, 200, 20, 20});
    // This frame moves the box and is never presented by itself. The recolouring that follows
    // touches only the new place at 100, 200, so a presenter that copied just the latest
    // rectangles would leave the red box standing at 13, 27.
    renderer.renderIfNeeded();
    box->setBackgroundColor(gfx::Color::fromBytes(0, 0, 255));
    EXPECT_TRUE(presenter.presentIfNeeded());
    EXPECT_EQ(windowPixels(presenter.window()), frameShown());
    box->removeFromSuperview();
    presenter.presentIfNeeded();
}

TEST_F(PresentSdlPresenterTest, AttachedItSchedulesNoTimerAndTakesEventsBeforeTheLoopSleeps) {
    Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    SdlPresenter presenter(renderer, 1);
    if (!presenter.open())
        GTEST_SKIP() << "SDL has no off-screen video driver here";
    int downs = 0;
    presenter.setHandlers({.pointer = [&](const SdlPresenter::PointerEvent& e) {
        if (e.phase == SdlPresenter::PointerEvent::Phase::Down)
            ++downs;
        window->setBackgroundColor(gfx::Color::black()); // the touch changes the screen
    }});
    auto& loop = base::RunLoop::main();
    presenter.attach();
    EXPECT_FALSE(presenter.pollsInput());
    // An infinite next time means that no timer is pending at all.
    EXPECT_TRUE(std::isinf(loop.nextTimerTime())) << "a still screen must leave the loop nothing to wake for";

    loop.runUntilIdle();
    // The loop has first been run until idle, so frames caused by attaching are already in this
    // baseline.
    const uint64_t still = presenter.framesPresented();
    push(SDL_MOUSEBUTTONDOWN, 10, 10);
    loop.runUntilIdle();
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(presenter.framesPresented(), still + 1) << "the touch's change is shown on the same turn";

    presenter.detach();
    // The event is queued as before, but nothing pumps it any more, so the count must stay at 1.
    push(SDL_MOUSEBUTTONDOWN, 10, 10);
    loop.runUntilIdle();
    EXPECT_EQ(downs, 1) << "a detached presenter reads nothing";
}

// Runs under a real X server (tests/on-throwaway-display in CTest): the window manager's close
// request travels over the display connection, and the sleeping loop must wake for it.
TEST_F(PresentSdlPresenterTest, X11InputWakesTheSleepingLoop) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    // Replaces the fixture's off-screen driver, and must come before the presenter opens.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    SdlPresenter presenter(renderer, 1);
    ASSERT_TRUE(presenter.open());
    bool quit = false;
    // Stopping the loop cuts the long wait below short; the flag then tells a close request from a
    // plain timeout.
    presenter.setHandlers({.quit = [&] {
        quit = true;
        base::RunLoop::main().stop();
    }});
    presenter.attach();
    EXPECT_FALSE(presenter.pollsInput()) << "X11 gives its connection to wait on";
    auto& loop = base::RunLoop::main();
    loop.runUntilIdle();

    // The window's id is not assumed: the first id SDL knows is taken, which is right as long as
    // the presenter's window is the only one open.
    SDL_Window* sdlWindow = nullptr;
    for (Uint32 id = 1; id < 1000 && !sdlWindow; ++id)
        sdlWindow = SDL_GetWindowFromID(id);
    ASSERT_NE(sdlWindow, nullptr);
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks this version and fails if it has not been filled in.
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdlWindow, &info));
    // Another client, as a window manager would be.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    // A close request is a WM_PROTOCOLS client message whose first long names WM_DELETE_WINDOW;
    // format 32 marks the data as longs. Atoms are shared across the X server, so those interned
    // on this connection mean the same on SDL's.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = info.info.x11.window;
    close.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(other, "WM_DELETE_WINDOW", False));
    // With an empty event mask the server delivers the event to the client that created the
    // window, here SDL's connection.
    XSendEvent(other, info.info.x11.window, False, NoEventMask, &close);
    XFlush(other);
    XCloseDisplay(other);

    loop.runFor(30); // ends as soon as the close request is read
    EXPECT_TRUE(quit);
    presenter.detach();
}
