/*
 * Counts taps made of one or more fingers. touchesBegan gathers the landing points of one tap,
 * touchesMoved checks each finger against its own, and touchesEnded closes the tap when the last
 * finger lifts. It then either recognises the gesture or starts a timer that the next touch-down
 * must beat.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace ui {

namespace {
double distance(gfx::Point a, gfx::Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
} // namespace

TapGestureRecognizer::~TapGestureRecognizer() {
    stopTimer();
}

void TapGestureRecognizer::stopTimer() {
    if (windowTimer_)
        windowTimer_->invalidate();
    windowTimer_.reset();
}

gfx::Point TapGestureRecognizer::locationInView(const View* view) const {
    if (!view)
        return firstTap_;
    auto window = window_.lock();
    return view->convertPointFromView(firstTap_, window.get());
}

bool TapGestureRecognizer::canPreventGestureRecognizer(const GestureRecognizer& other) const {
    auto* tap = dynamic_cast<const TapGestureRecognizer*>(&other);
    // A single tap cannot prevent a double tap, but the reverse is allowed, as are equal counts
    // and recognisers that are not taps.
    return !(tap && tap->numberOfTapsRequired() > numberOfTapsRequired());
}

void TapGestureRecognizer::touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event&) {
    // A finger has landed in time, so the wait for the next tap is over.
    stopTimer();
    // The old landing points go only with the first finger of a tap; later fingers of the same tap
    // add to the list.
    if (fingersThisTap_ == 0)
        starts_.clear();
    fingersThisTap_ += touches.size();
    if (fingersThisTap_ > touchesRequired_) {
        setState(State::Failed);
        return;
    }
    for (auto& t : touches)
        starts_.push_back({t.get(), t->locationInWindow()});
    if (fingersThisTap_ < touchesRequired_)
        return;
    gfx::Point centroid;
    for (auto& [t, p] : starts_) {
        centroid.x += p.x / starts_.size();
        centroid.y += p.y / starts_.size();
    }
    // Later taps are measured from the first one, not the previous one. Taps drifting 30 points
    // each time pass at the second but fail at the third, 60 points away against a limit of 45.
    if (tapsDone_ == 0) {
        firstTap_ = centroid;
        window_ = touches.front()->window();
    } else if (distance(centroid, firstTap_) > kMaximumTapSeparation) {
        setState(State::Failed);
    }
}

void TapGestureRecognizer::touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event&) {
    for (auto& t : touches)
        for (auto& [start, p] : starts_)
            if (start == t.get() && distance(t->locationInWindow(), p) > kAllowableMovement) {
                setState(State::Failed);
                return;
            }
}

void TapGestureRecognizer::touchesEnded(const std::vector<std::shared_ptr<Touch>>& touches,
                                        const Event& event) {
    // Checks the lift position too, since a finger may have travelled since its last move. This
    // can fail the gesture, hence the state test that follows.
    touchesMoved(touches, event);
    if (state() != State::Possible || numberOfTouches() > 0)
        return;
    // The last finger of this tap lifted.
    bool complete = fingersThisTap_ == touchesRequired_;
    // Zero marks the tap as closed, so the next touch-down starts a new one.
    fingersThisTap_ = 0;
    if (!complete) {
        setState(State::Failed);
        return;
    }
    // For a double tap, the first lift makes this 1 and starts the timer; the second makes it 2
    // and recognises.
    if (++tapsDone_ >= tapsRequired_) {
        setState(State::Recognized);
        return;
    }
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    windowTimer_ = base::Timer::scheduled(kMaximumTapInterval, false, [weak](base::Timer&) {
        auto self = std::static_pointer_cast<TapGestureRecognizer>(weak.lock());
        if (!self)
            return;
        // Cleared before the state changes, so awaitsFurtherTouches already answers false during
        // setState.
        self->windowTimer_.reset();
        self->setState(State::Failed);
    });
}

void TapGestureRecognizer::touchesCancelled(const std::vector<std::shared_ptr<Touch>>&, const Event&) {
    setState(State::Failed);
}

void TapGestureRecognizer::reset() {
    stopTimer();
    tapsDone_ = 0;
    fingersThisTap_ = 0;
    starts_.clear();
}

} // namespace ui
