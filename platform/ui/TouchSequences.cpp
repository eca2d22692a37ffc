/*
 * Builds finger movements as time-stamped raw events and replays them through run loop timers.
 * Most gestures reduce to a function from finger index and progress (0 to 1) to a point, which
 * moveFingers samples at regular steps; taps and presses list their events directly. The
 * TouchSequence constructor sorts by time and keeps the order of equal times, which the builders
 * rely on. The player turns each event into one timer and discards timers from the front as they
 * fire.
 */
#include "platform/ui/TouchSequences.h"

#include "platform/ui/Application.h"
#include "platform/ui/SwipeGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

RawTouchEvent single(uint64_t finger, TouchPhase phase, gfx::Point at, double force = 0,
                     double maxForce = 0) {
    return RawTouchEvent{{RawTouch{finger, phase, at, force, maxForce}}};
}

gfx::Point lerp(gfx::Point a, gfx::Point b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Samples of one or more fingers moving from their start to their end over
// `duration`: a Began event, moves every step, a final move, an Ended event.
TouchSequence moveFingers(const std::vector<uint64_t>& fingers,
                          const std::function<gfx::Point(size_t, double)>& at, double duration) {
    // All fingers share each event, so they land, move and lift together. The callback is used
    // only during this call, so callers may capture locals by reference.
    std::vector<TimedTouchEvent> out;
    auto all = [&](TouchPhase phase, double t) {
        RawTouchEvent e;
        for (size_t i = 0; i < fingers.size(); ++i)
            e.touches.push_back({fingers[i], phase, at(i, t)});
        return e;
    };
    out.push_back({0, all(TouchPhase::Began, 0)});
    // The small subtraction stops a rounding error from adding a step: 0.1 s is 6 steps even if
    // the division gives slightly more than 6. A duration of 0 still gets one move, and 0.11 s
    // gives 7 slightly shorter steps.
    int steps = std::max(1, static_cast<int>(std::ceil(duration / TouchSequence::kStepInterval - 1e-9)));
    for (int s = 1; s <= steps; ++s) {
        // At the last step this is exactly 1, so the final move falls on the end point and at the
        // full duration.
        double f = static_cast<double>(s) / steps;
        out.push_back({duration * f, all(TouchPhase::Moved, f)});
    }
    out.push_back({duration, all(TouchPhase::Ended, 1)});
    return TouchSequence(std::move(out));
}

} // namespace

TouchSequence::TouchSequence(std::vector<TimedTouchEvent> events) : events_(std::move(events)) {
    // The sort must be stable: the last move and the lift share a time, and the lift has to stay
    // second.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const TimedTouchEvent& a, const TimedTouchEvent& b) { return a.time < b.time; });
}

TouchSequence TouchSequence::tap(gfx::Point at, uint64_t finger) {
    return TouchSequence(
        {{0, single(finger, TouchPhase::Began, at)}, {kTapDuration, single(finger, TouchPhase::Ended, at)}});
}

TouchSequence TouchSequence::doubleTap(gfx::Point at, double gap) {
    // With the default gap the events fall at 0, 0.05, 0.20 and 0.25 s. The second tap uses
    // another finger id, while the tap count depends on time and distance, not on the id.
    return tap(at, 1).followedBy(tap(at, 2), gap);
}

TouchSequence TouchSequence::drag(const std::vector<gfx::Point>& path, double duration, uint64_t finger) {
    if (path.empty())
        return {};
    // Even speed along the polyline.
    std::vector<double> lengths{0};
    // Running distance to each point: (0,0), (30,0), (30,10) gives 0, 30, 40.
    for (size_t i = 1; i < path.size(); ++i)
        lengths.push_back(lengths.back() + std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y));
    double total = lengths.back();
    auto at = [&](size_t, double f) {
        // A single point, or points that all coincide, make a touch that stays in place.
        if (total <= 0)
            return path.back();
        double d = f * total;
        size_t i = 1;
        // Finds the segment that holds distance d. With lengths 0, 30, 40 and f = 0.9, d is 36, so
        // i becomes 2 and the point lies 0.6 along the second segment, at (30, 6). The bound keeps
        // i on the last segment if d is rounded past the total.
        while (i + 1 < path.size() && lengths[i] < d)
            ++i;
        if (path.size() == 1)
            return path.front();
        double seg = lengths[i] - lengths[i - 1];
        // Repeated points make a segment of length 0, where dividing would give NaN; its end is
        // used instead.
        return lerp(path[i - 1], path[i], seg > 0 ? (d - lengths[i - 1]) / seg : 1);
    };
    return moveFingers({finger}, at, duration);
}

TouchSequence TouchSequence::swipe(gfx::Point from, unsigned direction, double distance, double duration) {
    gfx::Point to = from;
    // The bits are tested one by one, so Right with Down moves diagonally by the distance on both
    // axes, and opposite bits cancel out. Screen y grows downwards, hence the subtraction for Up.
    if (direction & SwipeDirection::Right)
        to.x += distance;
    if (direction & SwipeDirection::Left)
        to.x -= distance;
    if (direction & SwipeDirection::Up)
        to.y -= distance;
    if (direction & SwipeDirection::Down)
        to.y += distance;
    return drag({from, to}, duration);
}

TouchSequence TouchSequence::pinch(gfx::Point center, double startSpan, double endSpan, double duration,
                                   double angle) {
    double ux = std::cos(angle), uy = std::sin(angle);
    auto at = [&](size_t i, double f) {
        // Each finger sits half the span from the center, which therefore stays the midpoint.
        // Going from 100 to 200, halfway through the fingers are 75 to either side.
        double half = (startSpan + (endSpan - startSpan) * f) / 2;
        double sign = i == 0 ? -1 : 1;
        return gfx::Point{center.x + sign * half * ux, center.y + sign * half * uy};
    };
    return moveFingers({1, 2}, at, duration);
}

TouchSequence TouchSequence::twoFingerDrag(gfx::Point from, gfx::Point offset, double duration, double span) {
    auto at = [&](size_t i, double f) {
        // The start point is the midpoint between the fingers: x = 100 with span 40 puts them at
        // 80 and 120.
        double dx = i == 0 ? -span / 2 : span / 2;
        return gfx::Point{from.x + dx + offset.x * f, from.y + offset.y * f};
    };
    return moveFingers({1, 2}, at, duration);
}

TouchSequence TouchSequence::longPress(gfx::Point at, double duration) {
    return TouchSequence(
        {{0, single(1, TouchPhase::Began, at)}, {duration, single(1, TouchPhase::Ended, at)}});
}

TouchSequence TouchSequence::firmPress(gfx::Point at, double fraction, double duration, double maximumForce) {
    std::vector<TimedTouchEvent> out;
    // The touch lands with no force but already carries the maximum, so a receiver can work out a
    // fraction from the first event on.
    out.push_back({0, single(1, TouchPhase::Began, at, 0, maximumForce)});
    int steps = std::max(1, static_cast<int>(std::ceil(duration / kStepInterval - 1e-9)));
    double peak = fraction * maximumForce;
    for (int s = 1; s <= steps; ++s) {
        double f = static_cast<double>(s) / steps;
        out.push_back({duration * f, single(1, TouchPhase::Moved, at, peak * f, maximumForce)});
    }
    // One more sample at the peak comes a step after the ramp, and the lift a step after that. A
    // 0.3 s press therefore lasts about 0.333 s in all, which matters when chaining with
    // followedBy.
    out.push_back({duration + kStepInterval, single(1, TouchPhase::Moved, at, peak, maximumForce)});
    out.push_back({duration + 2 * kStepInterval, single(1, TouchPhase::Ended, at, 0, maximumForce)});
    return TouchSequence(std::move(out));
}

TouchSequence TouchSequence::followedBy(const TouchSequence& next, double gap) const {
    auto events = events_;
    // The gap counts from the last event here; an empty sequence has duration 0, so the next one
    // then starts at the gap itself. A negative gap overlaps the two, and the constructor sorts
    // the merged events.
    double offset = duration() + gap;
    for (auto e : next.events_) {
        e.time += offset;
        events.push_back(std::move(e));
    }
    return TouchSequence(std::move(events));
}

TouchSequencePlayer::TouchSequencePlayer(Sink sink) : sink_(std::move(sink)) {
    // An empty sink is replaced here, so the timers can call it without a check. The application
    // is looked up when an event is sent, not when the player is made.
    if (!sink_)
        sink_ = [](const RawTouchEvent& e) { Application::shared().sendTouches(e); };
}

TouchSequencePlayer::~TouchSequencePlayer() {
    stop();
}

void TouchSequencePlayer::play(const TouchSequence& sequence, double delay) {
    dropFiredTimers();
    for (auto& e : sequence.events()) {
        auto sink = sink_;
        // The closure owns copies of the event and the sink, so the sequence may be destroyed once
        // play returns. It also captures the player, whose destructor invalidates the pending
        // timers.
        auto event = e.event;
        timers_.push_back(base::Timer::scheduled(delay + e.time, false, [this, sink, event](base::Timer&) {
            sink(event);
            dropFiredTimers();
        }));
    }
}

// Events fire in time order, so the fired timers are those at the front: each
// firing drops them, and a long sequence gives its memory back as it plays.
void TouchSequencePlayer::dropFiredTimers() {
    // The scan stops at the first timer still pending. If a short sequence is played while a long
    // one runs, its fired timers stay queued behind the long one's until those have fired.
    while (!timers_.empty() && !timers_.front()->isValid())
        timers_.pop_front();
}

void TouchSequencePlayer::stop() {
    // Timers are invalidated before being released, so stopping does not depend on this being
    // their last reference.
    for (auto& t : timers_)
        t->invalidate();
    timers_.clear();
}

bool TouchSequencePlayer::isPlaying() const {
    // Validity is checked rather than emptiness, because fired timers may still be in the queue.
    return std::any_of(timers_.begin(), timers_.end(), [](auto& t) { return t->isValid(); });
}

} // namespace ui
