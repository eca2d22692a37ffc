/*
 * Races a timer against the fingers: touchesBegan starts it, and movement, lifting or cancelling
 * before it fires fails the gesture. Once it has fired, the same touch events report changes and
 * the end instead. reset clears the timer and start points for the next attempt.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include "platform/ui/Touch.h"

#include <cmath>

namespace ui {

LongPressGestureRecognizer::~LongPressGestureRecognizer() {
    stopTimer();
}

void LongPressGestureRecognizer::stopTimer() {
    if (timer_)
        timer_->invalidate();
    timer_.reset();
}

void LongPressGestureRecognizer::touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches,
                                              const Event&) {
    if (state() != State::Possible)
        return;
    if (numberOfTouches() > touchesRequired_) {
        stopTimer();
        setState(State::Failed);
        return;
    }
    for (auto& t : touches)
        starts_.push_back({t.get(), t->locationInWindow()});
    // The wait starts with the last required finger, so with two required the first alone starts
    // no timer.
    if (numberOfTouches() < touchesRequired_)
        return;
    // Held weakly, so a pending timer neither keeps the recognizer alive nor touches it after
    // destruction.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = base::Timer::scheduled(minimumPressDuration_, false, [weak](base::Timer&) {
        if (auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock()))
            self->setState(State::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches,
                                              const Event&) {
    if (state() != State::Possible) {
        setState(State::Changed);
        return;
    }
    for (auto& t : touches)
        for (auto& [start, p] : starts_) {
            auto q = t->locationInWindow();
            // Measures straight from the start point: a move of (6, 8) is exactly 10 and still
            // allowed by default.
            if (start == t.get() && std::hypot(q.x - p.x, q.y - p.y) > allowableMovement_) {
                stopTimer();
                setState(State::Failed);
                return;
            }
        }
}

void LongPressGestureRecognizer::touchesEnded(const std::vector<std::shared_ptr<Touch>>&, const Event&) {
    stopTimer();
    setState(state() == State::Possible ? State::Failed : State::Ended);
}

void LongPressGestureRecognizer::touchesCancelled(const std::vector<std::shared_ptr<Touch>>&, const Event&) {
    stopTimer();
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
}

void LongPressGestureRecognizer::reset() {
    stopTimer();
    // The stored touch pointers serve only as identities, and a stale one could match a later
    // touch at the same address.
    starts_.clear();
}

} // namespace ui
