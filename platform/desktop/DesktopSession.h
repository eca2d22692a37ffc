#pragma once
// tunelet-desktop's run: the desktop shell on the display the player was left
// on, the player's own window following the player, and the mouse as the
// finger, on the real clock until the process is ended.
//
// Input (only on the player's window; hovering is not a touch):
//   left button            the finger: tap, double tap, swipes, drag, long press
//   right button           a firm press, rising to full force over 0.3 s (a click too),
//                          which does what the long press does
//   Ctrl + wheel           a pinch held about the player's centre
//   wheel                  the followed player's volume, a step per notch, with the
//                          shell's volume overlay shown over the player
//   middle button, Tab     follow the next player (MprisSource::followNext)
//   touch screen           each finger a finger of the phone's screen
//   touchpad pinch         two fingers pinching about the pointer (Wayland, and X servers
//                          with XInput 2.4)
// (the fingers through present::FingerInput). The followed player's name is shown
// on the player for a moment whenever it changes (PlayerBadge).
// Touches are placed where the window system says the pointer was at each
// event (PlayerSurface), so a window that moves under the pointer during a
// drag does not shift them.
//
// The window: a layer surface where a Wayland compositor offers the layer
// shell, else an X11 window (PlayerSurface). Waiting: its connection is a
// descriptor of the main run loop; before the loop waits, queued events are
// handled and, when the renderer drew, the player's pixels are shown. Nothing
// polls: paused and still, the loop sleeps.
//
// Screens: a display that comes or goes, or a change of the usable area (a
// panel), lays the player out again on the display it was put on, else on the
// primary one, inside the usable area.
//
// Main thread only. One per process.
#include "platform/desktop/AppOpener.h"
#include "platform/desktop/DesktopShell.h"
#include "platform/desktop/DisplayLayout.h"
#include "platform/desktop/PlayerBadge.h"
#include "platform/desktop/PlayerSurface.h"
#include "platform/graphics/Geometry.h"
#include "platform/present/FingerInput.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace render {
class Renderer;
}

namespace desktop {

class DesktopSession {
  public:
    // The host's own settings (the display the player is on), beside the player's domain.
    static constexpr char kDomain[] = "com.vantor.tunelet12.desktop";
    static constexpr char kDisplayKey[] = "display";

    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Starts the video subsystem, boots the shell on the display named `display` (or the
    // remembered one) and opens the window; false, with one log line, when it cannot.
    bool start(const std::optional<std::string>& display);
    // Follows the MPRIS player that matches `player` (its bus name, the part after
    // "org.mpris.MediaPlayer2.", its app name or Identity) while one is on the bus; nothing
    // goes back to the usual choice. The name is shown on the player when the followed
    // one changes.
    void followPlayer(const std::optional<std::string>& player);
    // The next player in bus-name order after the followed one, and from the last back to
    // the usual choice; the player shows whom it follows then.
    void followNextPlayer();
    // Raises the player's window above the others (a second start asked for it).
    void comeForward();
    // Runs until the loop is stopped: by Q or Escape while the window has the keyboard, the
    // window manager's close (WM_DELETE_WINDOW), SIGTERM, SIGINT or SIGHUP, or the program.
    // A finger still down then lifts and pending settings are written before it returns.
    void run();

  private:
    // The window on the desktop's window system: a layer surface of a Wayland compositor that
    // has them, else an X11 window (XWayland under Wayland); null, logged, when neither opens.
    std::unique_ptr<PlayerSurface> openWindow();
    void beforeWaiting();
    void present();
    void displaysChanged();
    // The window system kept the window at `reached` instead of where the player asked: the
    // player stands there, and that is the place kept.
    void placedElsewhere(const PlayerSurface::Frame& reached);
    // The display named with --display at some start; empty when none was.
    std::string rememberedDisplay() const;
    // Takes the display, and the desktop's scale on it.
    void useDisplay(const DisplayLayout::Display& display);
    gfx::Size screenInPoints() const;
    void pointerEvent(const PlayerSurface::PointerEvent& event);
    void touches(const std::vector<PlayerSurface::TouchPoint>& points);
    void pinch(const PlayerSurface::PinchEvent& event);
    // The wheel turned by `notches` without Ctrl: the volume, as the phone's buttons change it.
    void turnVolume(int notches);
    // Shows the followed player's name when it is not the one shown last.
    void noteFollowedPlayer(bool evenIfSame);

    DesktopShell shell_;
    AppOpener opener_;
    std::unique_ptr<render::Renderer> renderer_;
    std::unique_ptr<PlayerSurface> window_;
    std::string displayName_;
    gfx::Rect usable_; // the screen in the window system's units
    double scale_ = 1; // pixels a point
    double units_ = 1; // the window system's units a point (X11's are pixels)
    bool videoStarted_ = false;
    uint64_t source_ = 0, observer_ = 0;

    int button_ = 0; // the X button held as the finger
    // How far from the asked place the window system last kept the window, since the last press.
    std::optional<std::pair<int, int>> placeOffset_;
    present::FingerInput fingers_;
    // The touchpad's pinch as two fingers about where it began, kPinchSpan apart at first.
    static constexpr uint64_t kFirstPinchFinger = 100;
    static constexpr double kPinchSpan = 100;
    gfx::Point pinchCentre_;
    bool pinching_ = false;
    PlayerBadge badge_;
    std::optional<std::string> shownPlayer_; // the bus name the badge told of last
    uint64_t infoObserver_ = 0;
};

} // namespace desktop
