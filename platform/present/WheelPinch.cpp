/*
 * Turns wheel notches into two-finger touch events. The first notch sends Began and a Moved past
 * the threshold, every notch scales the span and sends Moved, and a timer or the caller ends the
 * pinch through lift(). The centre stays fixed from Began to Ended; only the span changes.
 */
#include "platform/present/WheelPinch.h"

#include "platform/base/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/PinchGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace present {

WheelPinch::WheelPinch(Sink sink) : sink_(std::move(sink)) {
    if (!sink_)
        sink_ = [](const ui::RawTouchEvent& event) { ui::Application::shared().sendTouches(event); };
}

WheelPinch::~WheelPinch() {
    if (restTimer_)
        restTimer_->invalidate();
}

void WheelPinch::turn(double notches, gfx::Point centre) {
    if (notches == 0 || !std::isfinite(notches))
        return;
    if (!pinching_) {
        pinching_ = true;
        centre_ = centre;
        span_ = kStartSpan;
        send(ui::TouchPhase::Began);
        // Past the recogniser's threshold first, so that the notch itself scales.
        span_ += ui::PinchGestureRecognizer::kStartSpanChange + 1;
        send(ui::TouchPhase::Moved);
    }
    // Notches multiply: from a span of 100, two notches give 100 × 1.1² = 121, and minus one gives
    // about 90.9.
    span_ = std::clamp(span_ * std::pow(kStep, notches), 1.0, kMaximumSpan);
    send(ui::TouchPhase::Moved);
    // Restarted at each notch, so the rest is counted from the last one.
    if (restTimer_)
        restTimer_->invalidate();
    restTimer_ = base::Timer::scheduled(kRest, false, [this](base::Timer&) { lift(); });
}

void WheelPinch::lift() {
    if (restTimer_) {
        restTimer_->invalidate();
        restTimer_.reset();
    }
    // A second lift sends no second Ended.
    if (!pinching_)
        return;
    send(ui::TouchPhase::Ended);
    pinching_ = false;
}

void WheelPinch::send(ui::TouchPhase phase) {
    const double half = span_ / 2;
    ui::RawTouchEvent event;
    event.touches.push_back({kFirstFinger, phase, {centre_.x - half, centre_.y}, 0, 0});
    event.touches.push_back({kFirstFinger + 1, phase, {centre_.x + half, centre_.y}, 0, 0});
    sink_(event);
}

} // namespace present
