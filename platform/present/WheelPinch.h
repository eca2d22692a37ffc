#pragma once
// The scroll wheel as a pinch on the touch screen, held like a touchpad's:
// the first notch puts two fingers down kStartSpan apart, level about a
// centre, and moves them just past the pinch recogniser's threshold; every
// notch then spreads them (notches > 0, the wheel turned away from the
// person) or closes them by kStep; they lift kRest seconds after the last
// notch. So a quick run of notches is one pinch with none of them dropped,
// and a notch after a pause begins the next. The span stays within
// [1, kMaximumSpan] points however far the wheel turns.
//
// Touches go to the sink (by default Application::shared().sendTouches) as
// fingers kFirstFinger and kFirstFinger + 1, apart from a pointer's finger 1;
// the caller keeps the two from overlapping (isPinching). Main thread only,
// on the main run loop's clock.
#include "platform/graphics/Geometry.h"
#include "platform/ui/Touch.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace base {
class Timer;
}

namespace present {

class WheelPinch {
  public:
    using Sink = std::function<void(const ui::RawTouchEvent&)>;
    static constexpr double kStep = 1.1;        // span factor per notch
    static constexpr double kRest = 0.3;        // seconds without a notch before the fingers lift
    static constexpr double kStartSpan = 40;    // points between the fingers as they land
    static constexpr double kMaximumSpan = 1e4; // points
    static constexpr uint64_t kFirstFinger = 2;

    explicit WheelPinch(Sink sink = {});
    // Fingers still down stay unlifted: call lift() first where that matters.
    ~WheelPinch();
    WheelPinch(const WheelPinch&) = delete;
    WheelPinch& operator=(const WheelPinch&) = delete;

    // The wheel turned by `notches` (fractions too). `centre` (screen points)
    // places the fingers when this begins a pinch and is ignored during one.
    void turn(double notches, gfx::Point centre);
    bool isPinching() const { return pinching_; }
    // The fingers lift now, if they are down.
    void lift();

  private:
    void send(ui::TouchPhase phase);

    Sink sink_;
    bool pinching_ = false;
    gfx::Point centre_;
    double span_ = 0;
    std::shared_ptr<base::Timer> restTimer_;
};

} // namespace present
