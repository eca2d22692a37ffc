#pragma once
// The phone in an SDL window on the real clock: the mouse is one finger (Alt:
// two fingers mirrored about where the drag began; Alt+Shift: two fingers
// moving together), the right button or a press with F held is a firm press
// rising to full force over 0.3 s, and keys stand for the hardware and the
// dispatcher's bound actions.
#include "platform/graphics/Geometry.h"
#include "platform/present/SdlPresenter.h"

#include <memory>
#include <string>

namespace base {
class Timer;
}

namespace sim {

class Simulator;

class WindowSession {
  public:
    static constexpr double kFirmPressRise = 0.3;
    static constexpr double kFingerOffset = 40; // second finger of an Alt+Shift drag, to the right

    explicit WindowSession(Simulator& simulator);
    ~WindowSession();

    static std::string keyLegend();
    // Opens the window and runs until Q or the close button; false when no window opens.
    bool run();

  private:
    enum class Gesture { OneFinger, Pinch, TwoFingerDrag, FirmPress };
    void pointer(const present::SdlPresenter::PointerEvent& event);
    void key(const present::SdlPresenter::KeyEvent& event);
    // Tab: the MPRIS source follows its next player; says which on stdout.
    void followNextPlayer();
    void sendFingers(int phase, gfx::Point location, double force);
    double firmForce() const;

    Simulator& simulator_;
    std::unique_ptr<present::SdlPresenter> presenter_;
    Gesture gesture_ = Gesture::OneFinger;
    gfx::Point start_;
    gfx::Point last_;
    double pressStart_ = 0;
    bool fHeld_ = false;
    bool down_ = false;
    std::shared_ptr<base::Timer> forceTimer_;
    int screenshots_ = 0;
};

} // namespace sim
