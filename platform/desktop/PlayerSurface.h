#pragma once
// The player's own place on the desktop's screen, whatever the window system:
// an X11 window (PlayerWindow, also through XWayland) or a Wayland layer
// surface (LayerShellWindow). The session draws the player into it, follows
// its pointer and touch input and asks it for the displays; everything the
// window system itself needs (its connection, its events, its way of placing
// a surface) stays behind this interface.
//
// Coordinates: a Frame and a PointerEvent's `root` are in whole points of the
// window system's space for the display in use: the X11 root window, or on
// Wayland the display's usable area (its origin is (0, 0) there). The image
// handed to show() has `imageScale` pixels per point.
//
// Chosen at start (DesktopSession): a Wayland compositor that offers the
// layer shell gets a layer surface; any other display, XWayland's too, the X11
// window.
//
// Main thread only.
#include "platform/desktop/DisplayLayout.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace desktop {

class PlayerSurface {
  public:
    struct Frame {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Frame&) const = default;
    };
    // A button or motion event of the pointer: where it was in the display's space at that
    // moment (the window may be moving under a drag) and whether Ctrl was held.
    struct PointerEvent {
        enum class Kind { Press, Motion, Release };
        Kind kind = Kind::Press;
        int button = 0; // 1 left, 2 middle, 3 right, 4 and 5 the wheel up and down
        gfx::Point root;
        bool control = false;
    };
    // One finger of a touch screen, in the display's space.
    struct TouchPoint {
        enum class Phase { Down, Moved, Up, Cancelled };
        int64_t id = 0; // the window system's, unique among the fingers down
        Phase phase = Phase::Down;
        gfx::Point root;
    };
    // A touchpad's pinch: `scale` is the fingers' span against the span they began at, about
    // `root` (where the pointer is).
    struct PinchEvent {
        enum class Phase { Began, Changed, Ended, Cancelled };
        Phase phase = Phase::Began;
        double scale = 1;
        gfx::Point root;
    };
    struct Events {
        std::function<void(const PointerEvent&)> pointer;
        // The fingers that changed together (one frame of the touch screen).
        std::function<void(const std::vector<TouchPoint>&)> touches;
        std::function<void(const PinchEvent&)> pinch;
        // A display came or went, or the usable area or scale of one changed.
        std::function<void()> displaysChanged;
        // The window system keeps the window elsewhere than the last show() asked (a window
        // manager that refuses or clamps a move): where it stands.
        std::function<void(const Frame& reached)> placedElsewhere;
        // Tab while the window has the keyboard: follow the next player.
        std::function<void()> nextPlayer;
        // The window system asked the program to end (its close, Q or Escape while the window
        // has the keyboard), or its connection is gone.
        std::function<void()> quit;
    };

    virtual ~PlayerSurface() = default;

    // Connects (where that is the window's own business) and readies the hidden window, which
    // may be made only at the first show(); false, with one log line, when it cannot.
    virtual bool open() = 0;
    void setEvents(Events events) { events_ = std::move(events); }
    // Whether the window's pixels have an alpha channel the desktop shows through (the
    // image is then premultiplied ARGB, the renderer's backdrop clear); else it is opaque.
    virtual bool isTranslucent() const = 0;
    // The window system's connection, for the run loop to wait on.
    virtual int connectionDescriptor() const = 0;
    // Reads what the connection brought and hands it to the events.
    virtual void pumpEvents() = 0;
    // Just before the run loop waits: sends what is queued for the window system; true when
    // events were read meanwhile that a wait on the descriptor would not see.
    virtual bool flushBeforeWaiting() = 0;

    // Every display with a usable area that is not empty, primary first.
    virtual std::vector<DisplayLayout::Display> displays() const = 0;
    // The display the player is on from now on (one of displays()).
    virtual void useDisplay(const DisplayLayout::Display& display) = 0;

    // Shows the window at `frame` with corners of `radius` points and copies into it the part
    // of `image` (opaque ARGB32 whose pixel (0, 0) lies at `imageOrigin`, `imageScale` pixels
    // per point) under the rectangles `areas` (the whole window after a move, resize or
    // expose). Nothing is drawn for an empty frame.
    virtual void show(const Frame& frame, double radius, cairo_surface_t* image, gfx::Point imageOrigin,
                      double imageScale, const std::vector<Frame>& areas) = 0;
    virtual void hide() = 0;
    // Puts the shown window above the others, where the window system lets a program do so.
    virtual void raise() {}
    virtual bool isShown() const = 0;
    // The frame last shown.
    virtual const Frame& frame() const = 0;
    // The next show() draws the whole window.
    virtual void invalidate() = 0;
    virtual bool isStale() const = 0;
    // From a press the session takes as a finger until its release, the pointer's events keep
    // coming wherever the pointer goes (where the window system does not do so by itself).
    virtual void holdPointer() {}
    virtual void releasePointer() {}

    // The window's frame for a player at `rect`: a square stays square wherever it stands.
    static Frame pixelFrame(const gfx::Rect& rect);
    // The rectangles of a rounded-corner shape `width` × `height`, one band of rows per
    // distinct inset.
    static std::vector<Frame> shapeBands(int width, int height, double radius);

  protected:
    Events events_;
};

} // namespace desktop
