/*
 * Turns finger changes into events: each add() appends to pending_, and frame() hands the whole
 * batch to the sink. down_ remembers where every finger was last, so a later lift or a resent
 * press can use that place. The pointer goes through the same touchDown, touchMove and touchUp as
 * host touches, but its methods call frame() themselves. A firm press adds two timers, one
 * resending the resting finger as its force grows, the other holding back an early release until
 * the force is full.
 */
#include "platform/present/FingerInput.h"

#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/TouchSequences.h"

#include <algorithm>

namespace present {

namespace {
FingerInput::Sink orApplication(FingerInput::Sink sink) {
    if (sink)
        return sink;
    return [](const ui::RawTouchEvent& event) { ui::Application::shared().sendTouches(event); };
}
} // namespace

// The pinch gets a copy of sink_, which is declared first and so already holds the fallback; the
// parameter has been moved from by then.
FingerInput::FingerInput(Sink sink) : sink_(orApplication(std::move(sink))), wheelPinch_(sink_) {}

FingerInput::~FingerInput() {
    stopForce();
}

FingerInput::Finger* FingerInput::find(uint64_t id) {
    auto it = std::find_if(down_.begin(), down_.end(), [id](const Finger& f) { return f.id == id; });
    return it == down_.end() ? nullptr : &*it;
}

bool FingerInput::isPointerDown() const {
    return std::any_of(down_.begin(), down_.end(), [](const Finger& f) { return f.id == kPointerFinger; });
}

// Rises linearly with time since the press: 0.15 s in, rise is 0.15 / 0.3 = 0.5, half the typical
// maximum.
double FingerInput::pointerForce() const {
    if (!firm_)
        return 0;
    const double rise = std::clamp((base::RunLoop::main().now() - pressStart_) / kFirmPressRise, 0.0, 1.0);
    return rise * ui::TouchSequence::kTypicalMaximumForce;
}

void FingerInput::add(uint64_t id, ui::TouchPhase phase, gfx::Point location) {
    // Only the pointer's firm press measures pressure, from its first moment; elsewhere the
    // screen measures none and says 0 for both.
    const bool firm = id == kPointerFinger && firm_;
    pending_.touches.push_back(
        {id, phase, location, firm ? pointerForce() : 0, firm ? ui::TouchSequence::kTypicalMaximumForce : 0});
}

void FingerInput::touchDown(uint64_t finger, gfx::Point location) {
    if (find(finger))
        return;
    down_.push_back({finger, location});
    add(finger, ui::TouchPhase::Began, location);
}

void FingerInput::touchMove(uint64_t finger, gfx::Point location) {
    Finger* f = find(finger);
    if (!f)
        return;
    f->location = location;
    add(finger, ui::TouchPhase::Moved, location);
}

void FingerInput::touchUp(uint64_t finger, gfx::Point location) {
    if (!find(finger))
        return;
    // Added before stopForce() clears firm_, else the lift of a firm press would report no force.
    add(finger, ui::TouchPhase::Ended, location);
    std::erase_if(down_, [finger](const Finger& f) { return f.id == finger; });
    if (finger == kPointerFinger)
        stopForce();
}

void FingerInput::frame() {
    if (pending_.touches.empty())
        return;
    // Emptied before the sink runs, so a touch added from inside it goes into the next event.
    ui::RawTouchEvent event = std::move(pending_);
    pending_ = {};
    sink_(event);
}

bool FingerInput::pointerDown(gfx::Point location, Press press) {
    // A click still waiting for its force counts as a finger down and would make this press be
    // refused.
    liftLetGo();
    if (isPinching() || isPointerDown())
        return false;
    // Both are set before touchDown(), since add() computes the force from them.
    firm_ = press == Press::FirmPress;
    pressStart_ = base::RunLoop::main().now();
    touchDown(kPointerFinger, location);
    frame();
    if (firm_) {
        // The force keeps rising while the finger rests: sent at a touch screen's rate.
        forceTimer_ = base::Timer::scheduled(ui::TouchSequence::kStepInterval, true, [this](base::Timer&) {
            if (const Finger* f = find(kPointerFinger)) {
                add(kPointerFinger, ui::TouchPhase::Moved, f->location);
                frame();
            }
        });
    }
    return true;
}

void FingerInput::pointerMove(gfx::Point location) {
    if (letGo_)
        return;
    touchMove(kPointerFinger, location);
    frame();
}

void FingerInput::pointerUp(gfx::Point location) {
    if (letGo_ || !isPointerDown())
        return;
    // Let go after 0.1 s, a firm press stays down for another 0.2 s; after 0.3 s or more it lifts
    // at once.
    const double rest = pressStart_ + kFirmPressRise - base::RunLoop::main().now();
    if (firm_ && rest > 0) {
        // Where it was let go, until the force is full.
        touchMove(kPointerFinger, location);
        frame();
        letGo_ = true;
        liftTimer_ = base::Timer::scheduled(rest, false, [this](base::Timer&) { liftLetGo(); });
        return;
    }
    touchUp(kPointerFinger, location);
    frame();
}

void FingerInput::liftLetGo() {
    if (!letGo_)
        return;
    if (const Finger* f = find(kPointerFinger)) {
        touchUp(kPointerFinger, f->location);
        frame();
    }
}

void FingerInput::stopForce() {
    firm_ = false;
    letGo_ = false;
    // Both callbacks capture this, so the destructor comes through here too.
    for (auto* timer : {&forceTimer_, &liftTimer_}) {
        if (*timer)
            (*timer)->invalidate();
        timer->reset();
    }
}

void FingerInput::wheel(double notches, gfx::Point centre) {
    if (down_.empty())
        wheelPinch_.turn(notches, centre);
}

void FingerInput::liftAll() {
    for (const Finger& f : down_)
        add(f.id, ui::TouchPhase::Ended, f.location);
    down_.clear();
    frame();
    stopForce();
    wheelPinch_.lift();
}

} // namespace present
