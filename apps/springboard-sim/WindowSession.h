#pragma once
// The phone in an SDL window on the real clock: the mouse is one finger (Alt:
// a pinch, two fingers kPinchStartSpan apart moving mirrored about where the
// press began; Alt+Shift: two fingers moving together), the scroll wheel is a
// pinch held about the pointer, the right button or a press with F held is a
// firm press rising to full force over 0.3 s, each finger on a touch screen is
// a finger of the phone's (all through present::FingerInput), and keys
// stand for the hardware and the dispatcher's bound actions (KeyLegend; ?
// shows it over the phone).
// Q, the close button, SIGTERM, SIGINT and SIGHUP end the run at once.
#include "platform/graphics/Geometry.h"
#include "platform/present/SdlPresenter.h"

#include <cstdint>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace present {
class FingerInput;
}

namespace sim {

class Simulator;
class WindowOverlay;

class WindowSession {
  public:
    static constexpr double kFingerOffset = 40;     // second finger of an Alt+Shift drag, to the right
    static constexpr double kPinchStartSpan = 100;  // the Alt pinch's fingers at the press
    static constexpr double kPinchMinimumSpan = 20; // closer, and they would cross

    // Screenshots go into `screenshotFolder`, each under a name not taken yet.
    WindowSession(Simulator& simulator, std::filesystem::path screenshotFolder);
    ~WindowSession();

    // Where the Alt pinch puts its two fingers for the pointer at `location`
    // after a press at `start`: mirrored about `start`, spreading as the
    // pointer moves right (or away), closing as it comes back, never nearer
    // than kPinchMinimumSpan.
    static std::pair<gfx::Point, gfx::Point> pinchFingers(gfx::Point start, gfx::Point location);
    // The first "springboard-sim-NNN.png" in `folder` that does not exist, made
    // empty (and so taken) at once; nothing when none can be made.
    static std::optional<std::filesystem::path> claimScreenshotName(const std::filesystem::path& folder);
    // Opens the window and runs until Q or the close button; false when no window opens.
    bool run();

  private:
    enum class Gesture { OneFinger, Pinch, TwoFingerDrag, FirmPress };
    void pointer(const present::SdlPresenter::PointerEvent& event);
    void key(const present::SdlPresenter::KeyEvent& event);
    // Tab: the MPRIS source follows its next player; says which on stdout.
    void followNextPlayer();
    void wheel(const present::SdlPresenter::WheelEvent& event);
    void touch(const present::SdlPresenter::TouchEvent& event);
    void screenshot();
    // The Alt gestures' two fingers, for the pointer at `location`.
    void sendTwoFingers(present::SdlPresenter::PointerEvent::Phase phase, gfx::Point location);

    Simulator& simulator_;
    std::unique_ptr<present::SdlPresenter> presenter_;
    Gesture gesture_ = Gesture::OneFinger;
    gfx::Point start_;
    bool fHeld_ = false;
    bool down_ = false;
    std::filesystem::path screenshotFolder_;
    std::unique_ptr<WindowOverlay> overlay_;
    std::unique_ptr<present::FingerInput> fingers_;
};

} // namespace sim
