/*
 * Judges a swipe by how far the fingers' centroid has moved from where it was when the last
 * required finger landed. That landing also starts a timer, and later moves either wait, recognise
 * the swipe or fail it. Clearing started_ in reset is what lets the next gesture record a new
 * start.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <numbers>

namespace ui {

SwipeGestureRecognizer::~SwipeGestureRecognizer() {
    stopTimer();
}

// Does nothing when no timer is held, so recognition, reset and the destructor can each call it.
void SwipeGestureRecognizer::stopTimer() {
    if (timer_)
        timer_->invalidate();
    timer_.reset();
}

gfx::Point SwipeGestureRecognizer::centroid() const {
    auto touches = activeTouches();
    gfx::Point c;
    for (auto& t : touches) {
        c.x += t->locationInWindow().x / touches.size();
        c.y += t->locationInWindow().y / touches.size();
    }
    return c;
}

gfx::Point SwipeGestureRecognizer::locationInView(const View* view) const {
    if (!view)
        return start_;
    auto w = window_.lock();
    return view->convertPointFromView(start_, w.get());
}

void SwipeGestureRecognizer::touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event&) {
    // Counts the recogniser's fingers rather than this event's, so fingers landing in separate
    // events add up.
    if (numberOfTouches() > touchesRequired_) {
        setState(State::Failed);
        return;
    }
    if (numberOfTouches() < touchesRequired_ || started_)
        return;
    started_ = true;
    start_ = centroid();
    window_ = touches.front()->window();
    // The timer's callback holds the recogniser weakly, so a pending timeout does not keep it
    // alive.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = base::Timer::scheduled(kMaximumDuration, false, [weak](base::Timer&) {
        if (auto self = std::static_pointer_cast<SwipeGestureRecognizer>(weak.lock()))
            self->setState(State::Failed);
    });
}

void SwipeGestureRecognizer::touchesMoved(const std::vector<std::shared_ptr<Touch>>&, const Event&) {
    if (!started_ || numberOfTouches() != touchesRequired_)
        return;
    auto c = centroid();
    double dx = c.x - start_.x, dy = c.y - start_.y;
    if (std::hypot(dx, dy) < kDecisionDistance)
        return;
    // y grows downwards on screen: up is negative dy.
    struct Axis {
        unsigned direction;
        double along, across;
    };
    const Axis axes[] = {{SwipeDirection::Right, dx, dy},
                         {SwipeDirection::Left, -dx, dy},
                         {SwipeDirection::Up, -dy, dx},
                         {SwipeDirection::Down, dy, dx}};
    // The axes are 90 degrees apart and the limit is 30, so at most one can match and their order
    // does not matter. A move of (40, 10) is 14 degrees off Right and passes; (30, 30) is 45
    // degrees off and fails.
    for (auto& a : axes) {
        if (!(direction_ & a.direction) || a.along <= 0)
            continue;
        double angle = std::atan2(std::fabs(a.across), a.along) * 180.0 / std::numbers::pi;
        if (angle > kMaximumAngle)
            continue;
        if (a.along >= kMinimumDistance) {
            // Stopped first so that the timeout cannot fail a swipe already recognised.
            stopTimer();
            setState(State::Recognized);
        }
        // The direction fits but the distance may still be short, as at 40 of 50 points; the next
        // move is judged afresh from the same start.
        return;
    }
    setState(State::Failed);
}

void SwipeGestureRecognizer::touchesEnded(const std::vector<std::shared_ptr<Touch>>&, const Event&) {
    setState(State::Failed);
}

void SwipeGestureRecognizer::touchesCancelled(const std::vector<std::shared_ptr<Touch>>&, const Event&) {
    setState(State::Failed);
}

void SwipeGestureRecognizer::reset() {
    stopTimer();
    // start_ and window_ are kept, so locationInView still answers for the last swipe until
    // another begins.
    started_ = false;
}

} // namespace ui
