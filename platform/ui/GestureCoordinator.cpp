/*
 * Decides which of several gesture recognisers competing for the same touches may act. touchBegan
 * lets recognisers join and records who waits for whom; deliver hands touches out in that order;
 * recognisers answer through requestState, which holds, begins, fails or cancels them. One
 * decision can set off others, since a failure releases waiters and a success fails or cancels
 * rivals. A depth counter shared by the entry points delays settle until the outermost one
 * finishes, and settle then removes recognisers that are done.
 */
#include "platform/ui/GestureCoordinator.h"

#include "platform/ui/Diagnostics.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace ui {

namespace {

using State = GestureRecognizerState;

// One sink for the whole process, shared by all coordinators.
std::function<void(const std::string&)>& traceSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

bool isTerminal(State s) {
    return s == State::Ended || s == State::Cancelled || s == State::Failed;
}
bool isRecognizing(State s) {
    return s == State::Began || s == State::Changed;
}
// Ended counts too: a waiter must fail even when the recogniser it waited for has already
// finished.
bool hasSucceeded(State s) {
    return s == State::Began || s == State::Changed || s == State::Ended;
}

} // namespace

// Keeps the coordinator from settling in the middle of a decision; the
// outermost call settles once everything it set off is done.
class GestureCoordinatorBusy {
  public:
    // Nested instances only count. With deliver calling into requestState the depth goes 1, 2, 1,
    // 0, and atEnd runs once, at 0.
    explicit GestureCoordinatorBusy(int& depth, std::function<void()> atEnd)
        : depth_(depth), atEnd_(std::move(atEnd)) {
        ++depth_;
    }
    ~GestureCoordinatorBusy() {
        if (--depth_ == 0)
            atEnd_();
    }

  private:
    int& depth_;
    std::function<void()> atEnd_;
};

GestureCoordinator::GestureCoordinator() = default;

// Recognisers are shared and may outlive the coordinator, so their pointer back to it is cleared.
GestureCoordinator::~GestureCoordinator() {
    for (auto& r : active_)
        r->setCoordinator(nullptr);
}

void GestureCoordinator::setTraceSink(std::function<void(const std::string&)> sink) {
    traceSink() = std::move(sink);
}

// The sink gets every line, even while the gesture log is switched off.
void GestureCoordinator::trace(const std::string& line, bool always) {
    if (traceSink())
        traceSink()(line);
    logTrace(Trace::Gesture, line, always);
}

// Turns the raw pointers of the delivery order back into owning ones.
std::vector<std::shared_ptr<GestureRecognizer>> GestureCoordinator::activeRecognizers() const {
    std::vector<std::shared_ptr<GestureRecognizer>> out;
    for (auto* r : deliveryOrder())
        for (auto& a : active_)
            if (a.get() == r)
                out.push_back(a);
    return out;
}

bool GestureCoordinator::waitsFor(const GestureRecognizer& waiter, const GestureRecognizer& other) const {
    return waits_.waitsFor(waiter, other);
}

void GestureCoordinator::touchBegan(const std::shared_ptr<Touch>& touch,
                                    const std::vector<std::shared_ptr<GestureRecognizer>>& candidates) {
    GestureCoordinatorBusy busy(depth_, [this] { settle(); });
    for (auto& r : candidates) {
        if (!r || !r->isEnabled())
            continue;
        // A recogniser takes part in one coordinator's contest at a time.
        if (r->coordinator() && r->coordinator() != this)
            continue;
        // Decided recognisers (done, or waiting on others) take no new touches.
        if (r->coordinator() == this && (isTerminal(r->state()) || r->isAwaitingFailure()))
            continue;
        if (r->tracks(touch))
            continue;
        if (auto d = r->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*r, *touch)) {
            trace(r->name() + " does not receive touch " + std::to_string(touch->identity()) + " (delegate)");
            continue;
        }
        if (!r->coordinator())
            join(r);
        r->track(touch);
    }
}

// Compares the newcomer with every recogniser already active, in both directions, because either
// may have to wait for the other. The loop runs over a copy, so delegate answers that alter
// active_ cannot disturb it.
void GestureCoordinator::join(const std::shared_ptr<GestureRecognizer>& recognizer) {
    recognizer->setCoordinator(this);
    active_.push_back(recognizer);
    trace(recognizer->name() + " joins");
    // Explicit requirements go in first, so a delegate or subclass answer that
    // contradicts one is the edge refused. Dynamic requirements are asked
    // once per attempt, here, against everything already taking part.
    auto others = active_;
    for (bool dynamic : {false, true}) {
        for (auto& other : others) {
            if (other == recognizer)
                continue;
            if (asksToWait(*recognizer, *other, dynamic))
                addEdge(*recognizer, *other);
            if (asksToWait(*other, *recognizer, dynamic))
                addEdge(*other, *recognizer);
        }
    }
}

// The static pass looks only at the waiter's own list. In the dynamic pass a single yes from
// either delegate or either recogniser is enough.
bool GestureCoordinator::asksToWait(GestureRecognizer& waiter, GestureRecognizer& other, bool dynamic) const {
    if (!dynamic) {
        for (auto& required : waiter.requiredToFail())
            if (required.get() == &other)
                return true;
        return false;
    }
    if (auto d = waiter.delegate();
        d && d->gestureRecognizerShouldRequireFailureOfGestureRecognizer(waiter, other))
        return true;
    if (auto d = other.delegate();
        d && d->gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(other, waiter))
        return true;
    return waiter.shouldRequireFailureOfGestureRecognizer(other) ||
           other.shouldBeRequiredToFailByGestureRecognizer(waiter);
}

void GestureCoordinator::addEdge(GestureRecognizer& waiter, GestureRecognizer& other) {
    if (waitsFor(waiter, other))
        return;
    // An edge that would close a circle is refused and traced, since recognisers waiting for each
    // other could never decide.
    if (!waits_.add(waiter, other)) {
        trace(WaitsForGraph::cycleRefusal(waiter, other));
        return;
    }
    trace(waiter.name() + " waits for " + other.name());
}

std::vector<GestureRecognizer*> GestureCoordinator::deliveryOrder() const {
    // Whatever a recogniser waits for comes before it; otherwise join order.
    std::vector<GestureRecognizer*> order;
    std::vector<GestureRecognizer*> left;
    for (auto& r : active_)
        left.push_back(r.get());
    // Each round takes the first remaining recogniser whose requirements are all placed. Joined as
    // A, B, C with A waiting for C, the order becomes B, C, A.
    while (!left.empty()) {
        auto ready = std::find_if(left.begin(), left.end(), [&](GestureRecognizer* r) {
            const auto& deps = waits_.waitedFor(*r);
            return std::all_of(deps.begin(), deps.end(), [&](GestureRecognizer* dep) {
                return std::find(order.begin(), order.end(), dep) != order.end();
            });
        });
        if (ready == left.end())
            ready = left.begin(); // cannot happen: cycles are refused
        order.push_back(*ready);
        left.erase(ready);
    }
    return order;
}

// Waited-for recognisers see the touches first, so a waiter deciding in the same delivery already
// finds their verdict.
void GestureCoordinator::deliver(TouchPhase phase, const std::vector<std::shared_ptr<Touch>>& touches,
                                 const Event& event) {
    GestureCoordinatorBusy busy(depth_, [this] { settle(); });
    // The order holds raw pointers; this copy keeps them valid if a handler makes a recogniser
    // leave.
    auto keepAlive = active_;
    for (auto* r : deliveryOrder()) {
        // Earlier handlers may have disabled, detached or decided this one.
        if (r->coordinator() != this || !r->isEnabled() || isTerminal(r->state()))
            continue;
        std::vector<std::shared_ptr<Touch>> mine;
        for (auto& t : touches)
            if (r->tracks(t))
                mine.push_back(t);
        if (mine.empty())
            continue;
        r->receiveTouches(phase, mine, event);
    }
}

// Entry point for a recogniser's own state changes. Illegal ones are traced and leave the state as
// it was. Leaving Possible for Began or Recognized goes through the waiting and rivalry checks;
// later steps such as Changed are entered directly and reported to the actions.
void GestureCoordinator::requestState(GestureRecognizer& r, State state) {
    GestureCoordinatorBusy busy(depth_, [this] { settle(); });
    // Action handlers run below and may drop the last outside reference.
    auto keepAlive = r.weak_from_this().lock();
    if (r.isAwaitingFailure()) {
        // The subclass sees Possible while it waits; asking again for the held
        // state changes nothing, giving up fails it.
        if (state == r.heldState())
            return;
        if (state == State::Failed) {
            fail(r, "gave up while waiting");
        } else {
            trace("refused: " + r.name() + " Possible -> " + toString(state) + " while waiting for others");
        }
        return;
    }
    if (!GestureRecognizer::isLegalTransition(r.kind(), r.state(), state)) {
        trace("refused: " + r.name() + " " + toString(r.state()) + " -> " + toString(state));
        return;
    }
    if (r.state() == State::Possible && (state == State::Began || state == State::Recognized)) {
        leavePossible(r, state);
    } else if (state == State::Failed) {
        fail(r, "asked");
    } else if (state == State::Cancelled) {
        cancel(r, "asked");
    } else {
        r.enterState(state);
        trace(r.name() + " -> " + toString(state));
        r.sendActions();
    }
    decided();
}

// Only Possible counts as undecided; a failed or cancelled requirement no longer holds anyone
// back.
bool GestureCoordinator::hasUndecidedDependencies(const GestureRecognizer& r) const {
    const auto& deps = waits_.waitedFor(r);
    return std::any_of(deps.begin(), deps.end(),
                       [](GestureRecognizer* dep) { return dep->state() == State::Possible; });
}

// Three outcomes: a requirement that succeeded fails this recogniser, one still Possible makes it
// hold the wanted state, and otherwise it begins. A single tap that waits for a double tap is held
// here until the double tap fails.
void GestureCoordinator::leavePossible(GestureRecognizer& r, State state) {
    for (auto* dep : waits_.waitedFor(r)) {
        if (hasSucceeded(dep->state())) {
            fail(r, dep->name() + " was recognised");
            return;
        }
    }
    if (hasUndecidedDependencies(r)) {
        r.holdState(state);
        std::string deps;
        for (auto* dep : waits_.waitedFor(r))
            if (dep->state() == State::Possible)
                deps += (deps.empty() ? "" : ", ") + dep->name();
        trace(r.name() + " holds " + toString(state) + " until " + deps + " fail");
        return;
    }
    begin(r, state);
}

// One delegate's consent is enough, and a missing delegate counts as no.
bool GestureCoordinator::mayRunTogether(GestureRecognizer& a, GestureRecognizer& b) const {
    auto da = a.delegate();
    auto db = b.delegate();
    return (da && da->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(a, b)) ||
           (db && db->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(b, a));
}

// Both sides must agree, so either recogniser can opt out of the exclusion.
bool GestureCoordinator::prevents(GestureRecognizer& a, GestureRecognizer& b) const {
    return a.canPreventGestureRecognizer(b) && b.canBePreventedByGestureRecognizer(a);
}

// The refusals come first, and each ends in fail so that waiters are released. Only after the new
// state is entered are rivals failed or cancelled, and the recogniser's own actions come last.
void GestureCoordinator::begin(GestureRecognizer& r, State state) {
    r.holdState(State::Possible);
    if (auto d = r.delegate(); d && !d->gestureRecognizerShouldBegin(r)) {
        fail(r, "delegate says it should not begin");
        return;
    }
    if (auto v = r.view(); v && !v->gestureRecognizerShouldBegin(r)) {
        fail(r, "its view says it should not begin");
        return;
    }
    for (auto& other : active_) {
        if (other.get() != &r && isRecognizing(other->state()) && !mayRunTogether(*other, r) &&
            prevents(*other, r)) {
            fail(r, other->name() + " is already recognising");
            return;
        }
    }
    r.enterState(state);
    trace(r.name() + " -> " + toString(state));
    // Failing a rival can release its waiters and set off further decisions, so the loop uses a
    // copy and skips those that have left meanwhile.
    for (auto& other : std::vector(active_)) {
        if (other.get() == &r || other->coordinator() != this)
            continue;
        // Waiters fail even if the two may run together: the requirement outranks simultaneous
        // recognition.
        if (waitsFor(*other, r) && other->state() == State::Possible) {
            fail(*other, r.name() + " was recognised");
        } else if (!isTerminal(other->state()) && !mayRunTogether(r, *other) && prevents(r, *other)) {
            if (other->state() == State::Possible)
                fail(*other, "prevented by " + r.name());
            else
                cancel(*other, "prevented by " + r.name());
        }
    }
    // Listeners hear which touches are taken before the action handlers run.
    if (r.cancelsTouchesInView() && onWillRecognize)
        onWillRecognize(r, r.trackedTouches());
    r.sendActions();
}

// Sends no actions, unlike cancel, and does nothing to a recogniser that is already done.
void GestureCoordinator::fail(GestureRecognizer& r, const std::string& why) {
    if (isTerminal(r.state()))
        return;
    r.holdState(State::Possible);
    r.enterState(State::Failed);
    trace(r.name() + " -> Failed (" + why + ")");
    // Must follow enterState: waiters look at this recogniser's state to see whether it is still
    // undecided.
    releaseWaitersOf(r);
}

// Releases no waiters, because begin has already failed those that were waiting for this
// recogniser.
void GestureCoordinator::cancel(GestureRecognizer& r, const std::string& why) {
    if (!isRecognizing(r.state()))
        return;
    r.enterState(State::Cancelled);
    trace(r.name() + " -> Cancelled (" + why + ")");
    r.sendActions();
}

void GestureCoordinator::releaseWaitersOf(GestureRecognizer& failed) {
    for (auto& waiter : std::vector(active_)) {
        if (waiter->coordinator() != this || !waiter->isAwaitingFailure() || !waitsFor(*waiter, failed))
            continue;
        // A waiter with two undecided requirements stays held after the first failure and proceeds
        // after the second.
        if (!hasUndecidedDependencies(*waiter)) {
            trace(waiter->name() + " proceeds: what it waited for failed");
            leavePossible(*waiter, waiter->heldState());
        }
    }
}

void GestureCoordinator::recognizerDisabled(GestureRecognizer& r) {
    GestureCoordinatorBusy busy(depth_, [this] { settle(); });
    auto keepAlive = r.weak_from_this().lock();
    // Handlers that saw the gesture begin are told of its end through cancel; one that never began
    // just fails.
    if (isRecognizing(r.state()))
        cancel(r, "disabled");
    else
        fail(r, "disabled");
    decided();
}

void GestureCoordinator::decided() {
    if (onDecision)
        onDecision();
}

// Finishes recognisers that have no touches left. Those holding a state or expecting further
// touches, as between two taps, stay active.
void GestureCoordinator::settle() {
    if (depth_ > 0)
        return;
    // Raises the depth so that calls made from inside the loop do not settle again.
    GestureCoordinatorBusy busy(depth_, [] {});
    bool changed = true;
    // Repeats until a pass changes nothing, because a failure may release a waiter that this pass
    // has already gone by.
    while (changed) {
        changed = false;
        for (auto& r : std::vector(active_)) {
            if (r->coordinator() != this || r->numberOfTouches() > 0)
                continue;
            if (r->state() == State::Possible && !r->isAwaitingFailure() && !r->awaitsFurtherTouches()) {
                fail(*r, "undecided when its touches ended");
                changed = true;
            } else if (isRecognizing(r->state())) {
                cancel(*r, "its touches ended while recognising");
                changed = true;
            }
            if (isTerminal(r->state())) {
                leave(*r);
                changed = true;
            }
        }
    }
    decided();
}

void GestureCoordinator::leave(GestureRecognizer& r) {
    // Erasing may drop the last other owner, and the name is still needed for the trace.
    auto keep = r.shared_from_this();
    r.leaveSequence();
    // Requirements last for one attempt; join asks for them again next time.
    waits_.remove(r);
    std::erase(active_, keep);
    trace(r.name() + " reset");
}

} // namespace ui
