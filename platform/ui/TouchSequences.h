#pragma once
// Ready-made finger movements for tests and scenarios: a sequence is a timed
// list of the raw touch events the application receives; a player feeds them
// through the main run loop at their times (exactly, under a virtual clock).
//
// Points are screen points; times are seconds from the sequence's start.
// Moves are sampled every kStepInterval, like a 60 Hz touch screen. Every
// finger gets a move to its final place before it lifts.
//
// Threading: main thread only. A player keeps its timers; destroying or
// stopping it drops the events not yet sent.
#include "platform/base/Timer.h"
#include "platform/ui/Touch.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

struct TimedTouchEvent {
    double time = 0;
    RawTouchEvent event;
};

class TouchSequence {
  public:
    static constexpr double kStepInterval = 1.0 / 60;
    static constexpr double kTapDuration = 0.05;  // finger down to lift
    static constexpr double kDoubleTapGap = 0.15; // lift to next touch-down
    static constexpr double kTypicalMaximumForce = 6.666666666666667;

    TouchSequence() = default;
    explicit TouchSequence(std::vector<TimedTouchEvent> events);

    static TouchSequence tap(gfx::Point at, uint64_t finger = 1);
    static TouchSequence doubleTap(gfx::Point at, double gap = kDoubleTapGap);
    // Down at path.front(), through each point at even speed, up at path.back().
    static TouchSequence drag(const std::vector<gfx::Point>& path, double duration, uint64_t finger = 1);
    // A quick straight flick: `direction` is one of the swipe direction bits.
    static TouchSequence swipe(gfx::Point from, unsigned direction, double distance = 120,
                               double duration = 0.1);
    // Two fingers on a line through `center` at `angle` radians, their
    // distance going from startSpan to endSpan.
    static TouchSequence pinch(gfx::Point center, double startSpan, double endSpan, double duration,
                               double angle = 0);
    // Two fingers `span` apart horizontally, both moving by `offset`.
    static TouchSequence twoFingerDrag(gfx::Point from, gfx::Point offset, double duration, double span = 40);
    static TouchSequence longPress(gfx::Point at, double duration = 0.8);
    // One finger whose force rises evenly to `fraction` of the maximum over
    // `duration`, held there briefly, then lifted.
    static TouchSequence firmPress(gfx::Point at, double fraction, double duration = 0.3,
                                   double maximumForce = kTypicalMaximumForce);

    const std::vector<TimedTouchEvent>& events() const { return events_; }
    double duration() const { return events_.empty() ? 0 : events_.back().time; }
    // This sequence, then `next` starting `gap` seconds after this one ends.
    TouchSequence followedBy(const TouchSequence& next, double gap = 0) const;

  private:
    std::vector<TimedTouchEvent> events_;
};

class TouchSequencePlayer {
  public:
    using Sink = std::function<void(const RawTouchEvent&)>;
    // Default sink: Application::shared().sendTouches.
    explicit TouchSequencePlayer(Sink sink = {});
    ~TouchSequencePlayer();
    TouchSequencePlayer(const TouchSequencePlayer&) = delete;
    TouchSequencePlayer& operator=(const TouchSequencePlayer&) = delete;

    // Schedules every event at now + its time (after `delay`).
    void play(const TouchSequence& sequence, double delay = 0);
    void stop();
    bool isPlaying() const;
    // Timers the player still holds: only those of events not yet sent, once
    // the earlier ones of their sequences have fired.
    size_t heldTimers() const { return timers_.size(); }

  private:
    void dropFiredTimers();

    Sink sink_;
    std::deque<std::shared_ptr<base::Timer>> timers_; // in fire order within each sequence
};

} // namespace ui
