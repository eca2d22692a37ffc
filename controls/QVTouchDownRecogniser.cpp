/*
 * Turns raw touches into recogniser states: each override first hands the event to the base class,
 * then requests the next state. The touch-down records where the finger landed, but moves are
 * judged against the view's bounds, not against that point.
 */
#include "controls/QVTouchDownRecogniser.h"

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

void QVTouchDownRecogniser::touchesBegan(const std::vector<std::shared_ptr<ui::Touch>>& touches,
                                         const ui::Event& event) {
    GestureRecognizer::touchesBegan(touches, event);
    strokePrecision_ = 10;
    if (touches.size() >= 2) {
        setState(State::Failed);
        // Leaving here keeps firstTap_ as an earlier single-finger touch-down set it.
        return;
    }
    if (touches.empty())
        return;
    auto v = view();
    auto superview = v ? v->superview() : nullptr;
    firstTap_ = touches.front()->locationInView(superview.get());
    setState(State::Began);
}

void QVTouchDownRecogniser::touchesMoved(const std::vector<std::shared_ptr<ui::Touch>>& touches,
                                         const ui::Event& event) {
    GestureRecognizer::touchesMoved(touches, event);
    auto v = view();
    if (state() != State::Began || touches.empty() || !v)
        return;
    gfx::Rect bounds = v->bounds();
    // The origin moves left by the tolerance, so the width must grow by twice that: bounds from 0
    // to 200 accept x from -10 to 210.
    gfx::Rect widened(bounds.origin.x - kHorizontalTolerance, bounds.origin.y,
                      bounds.size.width + 2 * kHorizontalTolerance, bounds.size.height);
    setState(widened.contains(touches.front()->locationInView(v.get())) ? State::Changed : State::Ended);
}

void QVTouchDownRecogniser::touchesEnded(const std::vector<std::shared_ptr<ui::Touch>>& touches,
                                         const ui::Event& event) {
    GestureRecognizer::touchesEnded(touches, event);
    setState(State::Ended);
}

void QVTouchDownRecogniser::touchesCancelled(const std::vector<std::shared_ptr<ui::Touch>>& touches,
                                             const ui::Event& event) {
    GestureRecognizer::touchesCancelled(touches, event);
    setState(State::Cancelled);
}
