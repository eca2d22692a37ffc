#pragma once
// The player's own window on an X11 display (XWayland too): borderless, above
// other windows, out of the taskbar and the window switcher (a utility
// window), on every workspace (sticky), exactly the player's frame, with the player's rounded corners as
// its shape so the desktop shows through them.
//
// SDL makes the window and reads its input; moving, resizing, shaping and
// drawing go straight to the X server, so none of them waits for a window
// manager's answer, and a move, its new shape and the pixels shown with it
// reach the server in one batch: the window follows the player on the same
// frame. Pixels come from the renderer's frame without scaling (a desktop
// point is one pixel). A touchpad's pinch comes from the X server's XInput
// 2.4 gestures where it has them (XInputGestures).
//
// Main thread only; SDL's video subsystem must be started before open().
#include "platform/desktop/PlayerSurface.h"
#include "platform/desktop/XInputGestures.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace base {
class Timer;
}
struct SDL_Window;
struct SDL_SysWMmsg;
union SDL_Event;

namespace desktop {

// Frames are whole pixels in root-window coordinates (a point is a pixel).
class PlayerWindow final : public PlayerSurface {
  public:
    // A window left unmapped this long after show() mapped it is mapped again, at most
    // kMapTries times (a window manager may drop the first request while it starts).
    static constexpr double kMapCheckInterval = 1;
    static constexpr int kMapTries = 10;
    // After a move, asked or not, the window's place on the server is looked at this often, at most
    // kPlaceChecks times; where it stays elsewhere than asked for kPlaceSteady looks in a row, it
    // is told as placedElsewhere (again at each later look, until a show() asks for that place).
    static constexpr double kPlaceCheckInterval = 0.5;
    static constexpr int kPlaceChecks = 10;
    static constexpr int kPlaceSteady = 3;

    explicit PlayerWindow(std::string title);
    ~PlayerWindow() override;
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;

    // Readies the window, which the first show() makes at its frame; false, with one log line,
    // when the display cannot be opened or its visual is not 24-bit true colour.
    bool open() override;
    // The SDL window, from the first show() on.
    SDL_Window* sdlWindow() const { return window_; }
    // Whether the window has an alpha channel that a compositing manager blends over the
    // desktop: chosen at open() when one runs (it owns _NET_WM_CM_S<screen>). Its pixels are
    // then premultiplied ARGB; without one the window is opaque, as the X server shows it.
    bool isTranslucent() const override { return translucent_; }
    // SDL's connection, from the first show() on (-1 before).
    int connectionDescriptor() const override;
    // SDL's queue: the X server's pointer events, the touch screen's fingers (SDL's finger
    // events), exposes, display and work-area changes, keys and quit.
    void pumpEvents() override;
    bool flushBeforeWaiting() override;
    std::vector<DisplayLayout::Display> displays() const override;
    void useDisplay(const DisplayLayout::Display&) override {}

    // Shows the window at `frame` with corners of `radius` pixels and copies into it the
    // part of `image` (ARGB32, opaque unless translucent, whose pixel (0, 0) lies at `imageOrigin` on the
    // root window) under the rectangles `areas` (root pixels; the whole window after a move, resize or
    // expose). Nothing is drawn for an empty frame.
    // `imageScale` is 1 here.
    void show(const Frame& frame, double radius, cairo_surface_t* image, gfx::Point imageOrigin,
              double imageScale, const std::vector<Frame>& areas) override;
    void hide() override;
    // Puts the shown window above its siblings.
    void raise() override;
    bool isShown() const override { return shown_; }
    const Frame& frame() const override { return frame_; }
    // Also when it was uncovered.
    void invalidate() override { stale_ = true; }
    bool isStale() const override { return stale_; }
    // The pointer event in a window-system message (SDL_SYSWMEVENT) as the X server sent it:
    // where it was on the root window at that moment (SDL only tells the place in the window,
    // which is moving under a drag) and whether Ctrl was held (the player never has the
    // keyboard focus); nothing for any other message.
    static std::optional<PointerEvent> pointerEvent(const SDL_SysWMmsg& message);

    // While a button is held, the pointer's motion and release keep coming to this window
    // as X events, wherever the pointer goes: an active grab, from the press until
    // releasePointer() (or the window hides). The grab the press itself activates does not
    // last: SDL answers focus and crossing events with an ungrab, which ends it, and the first
    // press on a window the window manager then focuses brings such a FocusIn along. Without
    // a grab the motion over the window comes only as the XInput 2 events SDL selects there
    // (for touch screens), which it keeps to itself, and none once the pointer leaves it.
    void holdPointer() override;
    void releasePointer() override;
    // Whether SDL has dropped the pointer grab on this message: holdPointer() again.
    static bool dropsPointerGrab(const SDL_SysWMmsg& message);
    // Whether the message tells that the desktop's usable area changed (a panel came, went or
    // moved: the window manager's _NET_WORKAREA on the root window), which SDL does not report.
    bool isWorkAreaChange(const SDL_SysWMmsg& message) const;

  private:
    struct X11;
    bool make(const Frame& frame);
    void handle(const SDL_Event& event);
    void reshape(int width, int height, double radius);
    void onEveryWorkspace();
    void watchMap();
    void watchPlace();

    std::string title_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<X11> x11_;
    Frame frame_;
    bool opened_ = false;
    // Where the server had the window, as far as SDL's queue has told (made at its first frame).
    Frame placed_;
    double radius_ = -1;
    bool shown_ = false;
    bool stale_ = true;
    bool holding_ = false;
    bool held_ = false;    // between holdPointer() and releasePointer()
    bool refused_ = false; // the grab of this press was refused (and said so)
    bool translucent_ = false;
    XInputGestures gestures_;
    std::shared_ptr<base::Timer> mapWatch_;
    int mapTries_ = 0;
    std::shared_ptr<base::Timer> placeWatch_;
};

} // namespace desktop
