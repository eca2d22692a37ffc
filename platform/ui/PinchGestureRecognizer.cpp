/*
 * Turns the distance between two fingers into a scale and its rate of change. The span when the
 * second finger lands only decides when to begin; the span at that moment becomes the divisor, so
 * scale starts at 1 without a jump. Later moves divide the current span by it.
 */
#include "platform/ui/PinchGestureRecognizer.h"

#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"

#include <cmath>

namespace ui {

double PinchGestureRecognizer::span() const {
    auto touches = activeTouches();
    if (touches.size() < 2)
        return 0;
    auto a = touches[0]->locationInWindow(), b = touches[1]->locationInWindow();
    return std::hypot(a.x - b.x, a.y - b.y);
}

void PinchGestureRecognizer::setScale(double scale) {
    // Moves the base so the fingers' present distance reads as the new scale: at 150 points,
    // setScale(1) makes the base 150, and spreading to 300 then gives 2.
    double s = span();
    if (scale > 0 && s > 0)
        baseSpan_ = s / scale;
    scale_ = scale;
    velocity_ = 0;
}

void PinchGestureRecognizer::touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches,
                                          const Event& event) {
    for (auto it = touches.rbegin(); it != touches.rend(); ++it)
        if (numberOfTouches() > 2)
            ignoreTouch(*it, event);
    if (numberOfTouches() == 2 && state() == State::Possible)
        initialSpan_ = span();
    lastTime_ = event.timestamp();
}

void PinchGestureRecognizer::touchesMoved(const std::vector<std::shared_ptr<Touch>>&, const Event& event) {
    if (numberOfTouches() < 2)
        return;
    double s = span();
    if (state() == State::Possible) {
        if (std::fabs(s - initialSpan_) < kStartSpanChange || s <= 0)
            return;
        baseSpan_ = s;
        scale_ = 1;
        velocity_ = 0;
        lastTime_ = event.timestamp();
        setState(State::Began);
        return;
    }
    if (baseSpan_ <= 0)
        return;
    double next = s / baseSpan_;
    // Two moves with the same timestamp keep the earlier velocity instead of dividing by zero.
    double dt = event.timestamp() - lastTime_;
    if (dt > 0)
        velocity_ = (next - scale_) / dt;
    scale_ = next;
    lastTime_ = event.timestamp();
    setState(State::Changed);
}

void PinchGestureRecognizer::reset() {
    initialSpan_ = baseSpan_ = 0;
    scale_ = 1;
    velocity_ = 0;
}

} // namespace ui
