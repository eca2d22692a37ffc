#pragma once
// The one way the host's input becomes fingers on the touch screen, for every
// program that shows the phone's screen in a window of the host:
//
// - touches of the host, each finger by its own id: touchDown, touchMove and
//   touchUp gather what changed, frame() sends it as one event (as a touch
//   screen reports the fingers that moved together, and as the host's touch
//   protocols end each change with a frame);
// - the pointer as one finger (kPointerFinger) while its button is held, or
//   as a firm press, on a screen that measures pressure, whose force rises to
//   the typical maximum over kFirmPressRise and is sent again at the touch
//   screen's rate while the finger rests; a firm press let go sooner stays
//   down where it was let go until its force is full, so that a click is a
//   firm press as surely as a held button;
// - the wheel as a pinch (WheelPinch, fingers WheelPinch::kFirstFinger and
//   the next).
//
// The two kinds never overlap: a press while the wheel's fingers are down is
// not a touch, and the wheel does not turn under a finger already down. The
// ids are the touch screen's: the caller numbers the host's touches from
// kFirstTouchFinger on, apart from the pointer's and the wheel's. liftAll() ends everything still
// down where it was last, as when the phone is put away.
//
// Touches go to the sink (by default Application::shared().sendTouches).
// Main thread only, on the main run loop's clock.
#include "platform/graphics/Geometry.h"
#include "platform/present/WheelPinch.h"
#include "platform/ui/Touch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace base {
class Timer;
}

namespace present {

class FingerInput {
  public:
    using Sink = std::function<void(const ui::RawTouchEvent&)>;
    static constexpr double kFirmPressRise = 0.3; // seconds to full force
    static constexpr uint64_t kPointerFinger = 1;
    // The host's touches by their own ids from here on.
    static constexpr uint64_t kFirstTouchFinger = 1000;

    enum class Press { Finger, FirmPress };

    explicit FingerInput(Sink sink = {});
    // Fingers still down stay unlifted: call liftAll() first where that matters.
    ~FingerInput();
    FingerInput(const FingerInput&) = delete;
    FingerInput& operator=(const FingerInput&) = delete;

    // A host touch, in screen points; sent at the next frame(). A finger that is
    // already down does not come down again, and one that is not down neither
    // moves nor lifts.
    void touchDown(uint64_t finger, gfx::Point location);
    void touchMove(uint64_t finger, gfx::Point location);
    void touchUp(uint64_t finger, gfx::Point location);
    void frame();

    // The pointer's button pressed at `location`: false, and no touch, while
    // the wheel's fingers are down or the pointer's finger is down already.
    bool pointerDown(gfx::Point location, Press press);
    // Dragged or released: nothing unless the pointer's finger is down (and not let go).
    void pointerMove(gfx::Point location);
    void pointerUp(gfx::Point location);
    // Whether the pointer's finger is down, also while a firm press let go waits for its force.
    bool isPointerDown() const;

    // The wheel turned by `notches` (> 0 away from the person) as a pinch about
    // `centre`; nothing while a finger is down.
    void wheel(double notches, gfx::Point centre);
    bool isPinching() const { return wheelPinch_.isPinching(); }

    // Whether any finger (the pointer's, a host touch's or the wheel's) is down.
    bool anyDown() const { return !down_.empty() || isPinching(); }
    // Every finger still down lifts where it was last, the wheel's too.
    void liftAll();

  private:
    struct Finger {
        uint64_t id;
        gfx::Point location;
    };
    Finger* find(uint64_t id);
    void add(uint64_t id, ui::TouchPhase phase, gfx::Point location);
    double pointerForce() const;
    void stopForce();
    // The firm press let go early lifts now, if it waits.
    void liftLetGo();

    Sink sink_;
    std::vector<Finger> down_; // in the order they came down
    ui::RawTouchEvent pending_;
    bool firm_ = false;  // the pointer's finger is a firm press
    bool letGo_ = false; // the firm press was let go and waits for full force
    double pressStart_ = 0;
    std::shared_ptr<base::Timer> forceTimer_, liftTimer_;
    WheelPinch wheelPinch_;
};

} // namespace present
