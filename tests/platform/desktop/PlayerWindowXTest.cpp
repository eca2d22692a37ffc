// The player's window on a real X server (run under Xvfb by CTest): what the
// server shows is exactly the part of the frame under the window, moved or
// partly redrawn, and the rounded corners are not part of the window.
#include "platform/desktop/PlayerWindow.h"

// Before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/shape.h>
#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace {

using desktop::PlayerWindow;

class PlayerWindowX : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (CTest runs this under tests/on-throwaway-display)";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        display_ = XOpenDisplay(nullptr);
        ASSERT_TRUE(display_);
        // The frame: every pixel its own colour, from its place.
        frame_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(frame_));
        const int stride = cairo_image_surface_get_stride(frame_) / 4;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                data[y * stride + x] = colourAt(x, y);
        cairo_surface_mark_dirty(frame_);
    }
    void TearDown() override {
        if (frame_)
            cairo_surface_destroy(frame_);
        if (display_)
            XCloseDisplay(display_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    static uint32_t colourAt(int x, int y) {
        return 0xFF000000u | uint32_t(x % 256) << 16 | uint32_t(y % 256) << 8 | 0x5A;
    }
    // The root window's pixel, as the server shows it (24 bits).
    uint32_t shown(int x, int y) {
        XSync(display_, False);
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
        uint32_t pixel = image ? uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF : 0xDEADBEEF;
        if (image)
            XDestroyImage(image);
        return pixel;
    }
    // The window is drawn by another connection (SDL's), whose requests the server takes in
    // its own time: the pixel is asked again until it shows `expected`, for up to a second.
    uint32_t shownOnceSettled(int x, int y, uint32_t expected) {
        uint32_t pixel = shown(x, y);
        for (int i = 0; i < 50 && pixel != expected; ++i) {
            SDL_Delay(20);
            pixel = shown(x, y);
        }
        return pixel;
    }
    static uint32_t rgb(uint32_t argb) { return argb & 0xFFFFFF; }

    static constexpr int kWidth = 400, kHeight = 300, kOrigin = 10; // the frame's (0, 0) on the root
    Display* display_ = nullptr;
    cairo_surface_t* frame_ = nullptr;
};

TEST_F(PlayerWindowX, ShowsExactlyTheFrameUnderItWithTheCornersCutAway) {
    PlayerWindow window("test");
    ASSERT_TRUE(window.open());
    const PlayerWindow::Frame place{60, 50, 175, 175};
    auto frameAt = [](int x, int y) { return rgb(colourAt(x - kOrigin, y - kOrigin)); };
    window.show(place, 16, frame_, {kOrigin, kOrigin}, 1, {});
    ASSERT_EQ(shownOnceSettled(place.x + 87, place.y + 87, frameAt(place.x + 87, place.y + 87)),
              frameAt(place.x + 87, place.y + 87));
    for (auto [x, y] : std::vector<std::pair<int, int>>{{20, 0}, {174, 100}, {100, 174}, {0, 20}})
        EXPECT_EQ(shown(place.x + x, place.y + y), frameAt(place.x + x, place.y + y)) << x << "," << y;
    // The corner pixel belongs to what lies below (the root window's black), not to the window.
    EXPECT_EQ(shown(place.x, place.y), 0u);
    EXPECT_EQ(shown(place.x + 174, place.y + 174), 0u);

    // Moved: the window shows the frame under its new place, and the old place is uncovered.
    const PlayerWindow::Frame moved{120, 90, 175, 175};
    window.show(moved, 16, frame_, {kOrigin, kOrigin}, 1, {});
    EXPECT_EQ(shownOnceSettled(moved.x + 87, moved.y + 87, frameAt(moved.x + 87, moved.y + 87)),
              frameAt(moved.x + 87, moved.y + 87));
    EXPECT_EQ(shownOnceSettled(place.x + 20, place.y + 20, 0), 0u);

    // Redrawn in part: only the named rectangle travels.
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(frame_));
    const int stride = cairo_image_surface_get_stride(frame_) / 4;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            data[y * stride + x] = 0xFFFFFFFFu;
    cairo_surface_mark_dirty(frame_);
    window.show(moved, 16, frame_, {kOrigin, kOrigin}, 1, {{moved.x + 10, moved.y + 10, 20, 20}});
    EXPECT_EQ(shownOnceSettled(moved.x + 15, moved.y + 15, 0xFFFFFF), 0xFFFFFFu);
    EXPECT_EQ(shown(moved.x + 87, moved.y + 87), frameAt(moved.x + 87, moved.y + 87))
        << "outside the redrawn rectangle the old pixels stay";

    window.hide();
    EXPECT_EQ(shownOnceSettled(moved.x + 87, moved.y + 87, 0), 0u);
}

// The window is made at its first frame, never at a size of its own that a window manager
// could keep, with that size as its only one and its place as the user's; once mapped it sets
// its rounded shape again, so a shape dropped while it was unmapped comes back.
TEST_F(PlayerWindowX, IsMadeAtItsFrameAndShapedAgainOnceMapped) {
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
    PlayerWindow window("test");
    ASSERT_TRUE(window.open());
    const PlayerWindow::Frame place{61, 47, 175, 175};
    window.show(place, 16, frame_, {kOrigin, kOrigin}, 1, {});
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window.sdlWindow(), &info));
    const Window xwindow = info.info.x11.window;
    XSync(display_, False);
    std::optional<XCreateWindowEvent> created;
    for (XEvent event; XPending(display_);) {
        XNextEvent(display_, &event);
        if (event.type == CreateNotify && event.xcreatewindow.window == xwindow)
            created = event.xcreatewindow;
    }
    ASSERT_TRUE(created) << "no CreateNotify for the player's window";
    EXPECT_EQ((PlayerWindow::Frame{created->x, created->y, created->width, created->height}), place);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display_, xwindow, &hints, &supplied));
    EXPECT_TRUE((hints.flags & (USPosition | USSize | PMinSize | PMaxSize)) ==
                (USPosition | USSize | PMinSize | PMaxSize));
    EXPECT_EQ((std::vector<int>{hints.min_width, hints.min_height, hints.max_width, hints.max_height}),
              (std::vector<int>{175, 175, 175, 175}));

    auto bands = [&] {
        int count = 0, ordering = 0;
        XRectangle* rectangles = XShapeGetRectangles(display_, xwindow, ShapeBounding, &count, &ordering);
        if (rectangles)
            XFree(rectangles);
        return count;
    };
    ASSERT_GT(bands(), 1) << "the corners are cut";
    window.hide();
    XShapeCombineMask(display_, xwindow, ShapeBounding, 0, 0, None, ShapeSet);
    XSync(display_, False);
    ASSERT_EQ(bands(), 1) << "the shape is dropped while unmapped";
    window.show(place, 16, frame_, {kOrigin, kOrigin}, 1, {});
    for (int i = 0; i < 100 && bands() == 1; ++i) {
        SDL_Delay(10);
        window.pumpEvents();
    }
    EXPECT_GT(bands(), 1) << "mapped again without its rounded shape";
}

// Held, the pointer belongs to the window until released or hidden: another program cannot take it.
TEST_F(PlayerWindowX, HoldsThePointerUntilReleasedOrHidden) {
    PlayerWindow window("test");
    ASSERT_TRUE(window.open());
    auto othersGrab = [&] {
        const int status = XGrabPointer(display_, DefaultRootWindow(display_), False, ButtonPressMask,
                                        GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (status == GrabSuccess)
            XUngrabPointer(display_, CurrentTime);
        XSync(display_, False);
        return status;
    };
    // The window lets go on its own connection without waiting for the server, so another
    // client's grab may reach the server first: it is tried again for up to a second.
    auto othersGrabOnceLetGo = [&] {
        int status = othersGrab();
        for (int tries = 0; status != GrabSuccess && tries < 100; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            status = othersGrab();
        }
        return status;
    };
    window.holdPointer();
    EXPECT_EQ(othersGrab(), GrabSuccess) << "a hidden window holds nothing";
    window.show({60, 50, 175, 175}, 16, frame_, {kOrigin, kOrigin}, 1, {});
    window.holdPointer();
    EXPECT_EQ(othersGrab(), AlreadyGrabbed);
    window.releasePointer();
    EXPECT_EQ(othersGrabOnceLetGo(), GrabSuccess);
    window.holdPointer();
    window.hide();
    EXPECT_EQ(othersGrabOnceLetGo(), GrabSuccess);
}

TEST_F(PlayerWindowX, ThePointerEventsComeWithTheirPlaceOnTheRoot) {
    XEvent event{};
    event.type = ButtonPress;
    event.xbutton.button = 1;
    event.xbutton.x = 5; // in the window: not what is used
    event.xbutton.x_root = 700;
    event.xbutton.y_root = 400;
    event.xbutton.state = ControlMask;
    SDL_SysWMmsg message{};
    message.subsystem = SDL_SYSWM_X11;
    message.msg.x11.event = event;
    auto pointer = PlayerWindow::pointerEvent(message);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->kind, PlayerWindow::PointerEvent::Kind::Press);
    EXPECT_EQ(pointer->button, 1);
    EXPECT_EQ(pointer->root.x, 700);
    EXPECT_EQ(pointer->root.y, 400);
    EXPECT_TRUE(pointer->control);
    EXPECT_FALSE(PlayerWindow::dropsPointerGrab(message));
    message.msg.x11.event.type = KeyPress;
    EXPECT_FALSE(PlayerWindow::pointerEvent(message));
    message.msg.x11.event.type = FocusIn;
    EXPECT_TRUE(PlayerWindow::dropsPointerGrab(message)) << "SDL ungrabs the pointer on a FocusIn";
}

// A touch screen's fingers come as SDL's finger events, placed in the window where the server
// had it when it measured them, also while the window moves; another window's and a hidden
// window's are not the player's.
TEST_F(PlayerWindowX, EachFingerOfATouchScreenIsATouchAtItsPlaceOnTheScreen) {
    PlayerWindow window("test");
    ASSERT_TRUE(window.open());
    std::vector<PlayerWindow::TouchPoint> seen;
    window.setEvents({.touches = [&](const std::vector<PlayerWindow::TouchPoint>& points) {
        seen.insert(seen.end(), points.begin(), points.end());
    }});
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y, Uint32 windowID) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        event.tfinger.windowID = windowID;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    };
    window.show({100, 60, 200, 100}, 16, frame_, {kOrigin, kOrigin}, 1, {});
    window.hide();
    const Uint32 id = SDL_GetWindowID(window.sdlWindow());
    finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f, id);
    window.pumpEvents();
    EXPECT_TRUE(seen.empty()) << "a hidden window has no fingers";

    // Shown, and until SDL has read where the server put it.
    auto showAt = [&](int x, int y) {
        window.show({x, y, 200, 100}, 16, frame_, {kOrigin, kOrigin}, 1, {});
        int wx = -1, wy = -1, w = 0, h = 0;
        for (int i = 0; i < 100 && (wx != x || wy != y || w != 200 || h != 100); ++i) {
            SDL_Delay(10);
            window.pumpEvents();
            SDL_GetWindowPosition(window.sdlWindow(), &wx, &wy);
            SDL_GetWindowSize(window.sdlWindow(), &w, &h);
        }
        ASSERT_EQ(wx, x);
        ASSERT_EQ(w, 200);
    };
    showAt(100, 60);
    using Phase = PlayerWindow::TouchPoint::Phase;
    // SDL's X11 driver tells a finger's place as a fraction of the window's size less a pixel.
    finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f, id);
    finger(SDL_FINGERDOWN, 9, 0.75f, 0.5f, id);
    finger(SDL_FINGERMOTION, 9, 1.5f, 0.0f, id); // past the window's edge: held there still
    finger(SDL_FINGERUP, 7, 0.25f, 0.5f, id);
    finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f, id + 1000); // another window's
    window.pumpEvents();
    // A finger measured before the window's move reached the server, and one after.
    finger(SDL_FINGERMOTION, 9, 0.5f, 0.5f, id);
    showAt(300, 200);
    finger(SDL_FINGERMOTION, 9, 0.5f, 0.5f, id);
    window.pumpEvents();
    struct Case {
        int64_t id;
        Phase phase;
        double x, y;
    };
    const std::vector<Case> expected = {{7, Phase::Down, 149.75, 109.5}, {9, Phase::Down, 249.25, 109.5},
                                        {9, Phase::Moved, 398.5, 60},    {7, Phase::Up, 149.75, 109.5},
                                        {9, Phase::Moved, 199.5, 109.5}, {9, Phase::Moved, 399.5, 249.5}};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].id, expected[i].id);
        EXPECT_EQ(seen[i].phase, expected[i].phase);
        EXPECT_DOUBLE_EQ(seen[i].root.x, expected[i].x);
        EXPECT_DOUBLE_EQ(seen[i].root.y, expected[i].y);
    }
}

} // namespace

namespace {

// A touchpad's pinch as the X server delivers it to the window (XInput 2.4): an
// XIGesturePinchEvent behind a generic event's cookie, in the window-system message SDL makes
// of it while the cookie's data is still there.
struct Pinch {
    int type;
    double scale;
    double rootX, rootY;
    bool cancelled = false;
    bool otherWindow = false;
};

void pushPinch(int opcode, Window window, unsigned long serial, const Pinch& p) {
    XIGesturePinchEvent pinch{};
    pinch.type = GenericEvent;
    pinch.extension = opcode;
    pinch.evtype = p.type;
    pinch.serial = serial;
    pinch.event = p.otherWindow ? window + 1 : window;
    pinch.root_x = p.rootX;
    pinch.root_y = p.rootY;
    pinch.event_x = p.rootX - 100;
    pinch.event_y = p.rootY - 60;
    pinch.scale = p.scale;
    pinch.detail = 2; // fingers
    pinch.flags = p.cancelled ? XIGesturePinchEventCancelled : 0;
    SDL_SysWMmsg message{};
    SDL_VERSION(&message.version);
    message.subsystem = SDL_SYSWM_X11;
    XGenericEventCookie& cookie = message.msg.x11.event.xcookie;
    cookie.type = GenericEvent;
    cookie.serial = serial;
    cookie.extension = opcode;
    cookie.evtype = p.type;
    cookie.data = &pinch;
    SDL_Event event{};
    event.type = SDL_SYSWMEVENT;
    event.syswm.msg = &message;
    SDL_PushEvent(&event);
}

} // namespace

// Where the server has XInput 2.4, the window takes a touchpad's pinches besides the touches
// SDL selected there, and each pinch event over it is a pinch with its scale and the pointer's
// place on the root; one over another window is not the player's.
TEST_F(PlayerWindowX, ATouchpadPinchOverTheWindowIsAPinch) {
    int opcode = 0, event = 0, error = 0, major = 2, minor = 4;
    ASSERT_TRUE(XQueryExtension(display_, "XInputExtension", &opcode, &event, &error));
    if (XIQueryVersion(display_, &major, &minor) != Success || major * 100 + minor < 204)
        GTEST_SKIP() << "the X server has no XInput 2.4";
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    PlayerWindow window("test");
    ASSERT_TRUE(window.open());
    std::vector<PlayerWindow::PinchEvent> seen;
    window.setEvents({.pinch = [&](const PlayerWindow::PinchEvent& pinch) { seen.push_back(pinch); }});
    window.show({100, 60, 200, 100}, 16, frame_, {kOrigin, kOrigin}, 1, {});
    window.pumpEvents();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window.sdlWindow(), &info));
    Display* sdl = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    int count = 0;
    XIEventMask* masks = XIGetSelectedEvents(sdl, xwindow, &count);
    ASSERT_TRUE(masks && count == 1) << "one selection for the master devices";
    for (int type : {XI_GesturePinchBegin, XI_GesturePinchUpdate, XI_GesturePinchEnd, XI_TouchBegin})
        EXPECT_TRUE(masks[0].mask_len * 8 > type && XIMaskIsSet(masks[0].mask, type)) << type;
    XFree(masks);

    using Phase = PlayerWindow::PinchEvent::Phase;
    const struct {
        Pinch sent;
        std::optional<Phase> phase; // nothing: not the player's
    } cases[] = {
        {{XI_GesturePinchBegin, 1, 180, 110}, Phase::Began},
        {{XI_GesturePinchUpdate, 1.25, 181, 111}, Phase::Changed},
        {{XI_GesturePinchUpdate, 1.5, 182, 111}, Phase::Changed}, // the same serial as the last
        {{XI_GesturePinchUpdate, 9, 182, 111, false, true}, std::nullopt},
        {{XI_GesturePinchEnd, 1.5, 182, 111}, Phase::Ended},
        {{XI_GesturePinchBegin, 1, 200, 100}, Phase::Began},
        {{XI_GesturePinchEnd, 0.75, 200, 100, true}, Phase::Cancelled},
    };
    unsigned long serial = 1000;
    for (size_t i = 0; i < std::size(cases); ++i)
        pushPinch(opcode, xwindow, i == 2 ? serial : ++serial, cases[i].sent);
    window.pumpEvents();
    size_t next = 0;
    for (const auto& c : cases) {
        if (!c.phase)
            continue;
        SCOPED_TRACE(c.sent.scale);
        ASSERT_LT(next, seen.size());
        EXPECT_EQ(seen[next].phase, *c.phase);
        EXPECT_DOUBLE_EQ(seen[next].scale, c.sent.scale);
        EXPECT_EQ(seen[next].root, (gfx::Point{c.sent.rootX, c.sent.rootY}));
        ++next;
    }
    EXPECT_EQ(seen.size(), next);
}
