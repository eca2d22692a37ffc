#include "controls/QVForceTouchGestureRecognizer.h"

#include "platform/ui/Touch.h"

#include <cmath>

namespace {
double distance(gfx::Point a, gfx::Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
} // namespace

void QVForceTouchGestureRecognizer::touchesBegan(const std::vector<std::shared_ptr<ui::Touch>>& touches,
                                                 const ui::Event& event) {
    GestureRecognizer::touchesBegan(touches, event);
    if (!touches.empty())
        pressedAt_ = touches.front()->locationInWindow();
    handleForceWithTouches(touches);
}

void QVForceTouchGestureRecognizer::touchesMoved(const std::vector<std::shared_ptr<ui::Touch>>& touches,
                                                 const ui::Event& event) {
    GestureRecognizer::touchesMoved(touches, event);
    handleForceWithTouches(touches);
    // A touch that wanders off before it was pressed firmly is a drag, not a
    // press; failing lets the recognisers that wait for this one (the drag
    // among them) go on, instead of waiting until the finger lifts.
    if (state() == State::Possible && !touches.empty() &&
        distance(touches.front()->locationInWindow(), pressedAt_) > kAllowableMovement)
        setState(State::Failed);
}

void QVForceTouchGestureRecognizer::touchesEnded(const std::vector<std::shared_ptr<ui::Touch>>& touches,
                                                 const ui::Event& event) {
    GestureRecognizer::touchesEnded(touches, event);
    setState(State::Ended);
    handleForceWithTouches(touches);
}

void QVForceTouchGestureRecognizer::handleForceWithTouches(
    const std::vector<std::shared_ptr<ui::Touch>>& touches) {
    if (touches.size() != numberOfTouchesRequired_)
        setState(State::Failed);
    if (touches.empty())
        return;
    const ui::Touch& touch = *touches.front();
    currentForce_ = touch.force() / touch.maximumPossibleForce();
    // A maximum of 0 (no pressure sensing) gives no number, or an infinite one
    // for a stray force. Such a touch can never begin the recogniser, so it
    // fails at once rather than hold up those that wait for it until the lift.
    if (!std::isfinite(currentForce_)) {
        setState(State::Failed);
        return;
    }
    if (currentForce_ < minimumForce_)
        return;
    if (state() == State::Began)
        setState(State::Changed);
    if (state() != State::Changed)
        setState(State::Began);
}
