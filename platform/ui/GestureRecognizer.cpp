/*
 * Keeps one recogniser's state, targets, failure requirements and touches, and leaves decisions
 * between recognisers to the coordinator. During a touch sequence, touches enter through track,
 * phases arrive through receiveTouches, and the subclass hooks answer with setState, which
 * forwards to the coordinator while one is set. Without a coordinator, setState checks the
 * transition table itself and sends the actions directly. leaveSequence ends the participation and
 * makes the object ready for another sequence.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/GestureCoordinator.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/WaitsForGraph.h"

#include <algorithm>

namespace ui {

namespace {

using State = GestureRecognizerState;
using Kind = GestureRecognizer::Kind;

struct Transition {
    Kind kind;
    State from;
    State to;
};

// The table in GestureRecognizer.h; resets to Possible are the coordinator's own.
constexpr Transition kTransitions[] = {
    {Kind::Discrete, State::Possible, State::Recognized},
    {Kind::Discrete, State::Possible, State::Failed},
    {Kind::Continuous, State::Possible, State::Began},
    {Kind::Continuous, State::Possible, State::Failed},
    {Kind::Continuous, State::Began, State::Changed},
    {Kind::Continuous, State::Began, State::Ended},
    {Kind::Continuous, State::Began, State::Cancelled},
    {Kind::Continuous, State::Changed, State::Changed},
    {Kind::Continuous, State::Changed, State::Ended},
    {Kind::Continuous, State::Changed, State::Cancelled},
};

} // namespace

// Recognized shares the value 3 with Ended, so a recognised tap prints as "Ended"; a separate case
// for it would be a duplicate label and not compile.
const char* toString(GestureRecognizerState state) {
    switch (state) {
    case State::Possible:
        return "Possible";
    case State::Began:
        return "Began";
    case State::Changed:
        return "Changed";
    case State::Ended:
        return "Ended";
    case State::Cancelled:
        return "Cancelled";
    case State::Failed:
        return "Failed";
    }
    return "?";
}

GestureRecognizer::GestureRecognizer(Kind kind) : kind_(kind) {}

GestureRecognizer::~GestureRecognizer() = default;

// Anything missing from the table is illegal, including repeats other than Changed to Changed. For
// example, a continuous recogniser cannot go from Possible straight to Ended, while a discrete one
// can, because Ended equals Recognized.
bool GestureRecognizer::isLegalTransition(Kind kind, State from, State to) {
    return std::any_of(std::begin(kTransitions), std::end(kTransitions),
                       [&](const Transition& t) { return t.kind == kind && t.from == from && t.to == to; });
}

void GestureRecognizer::addTargetAction(const std::shared_ptr<void>& target,
                                        std::function<void(void*, GestureRecognizer&)> invoke) {
    if (!target)
        return;
    targets_.push_back({target, target.get(), std::move(invoke)});
}

void GestureRecognizer::addTarget(const std::shared_ptr<void>& owner,
                                  std::function<void(GestureRecognizer&)> handler) {
    if (!handler)
        return;
    // The recogniser owns the handler and watches the owner only weakly. A handler that captures a
    // strong pointer to its owner would keep that owner alive until the target is removed.
    addTargetAction(owner, [handler = std::move(handler)](void*, GestureRecognizer& r) { handler(r); });
}

void GestureRecognizer::removeTarget(const void* target) {
    // Compares the stored address, so a target registered with several actions loses them all in
    // one call.
    std::erase_if(targets_, [&](const TargetAction& t) { return !target || t.identity == target; });
}

void GestureRecognizer::sendActions() {
    // Handlers may add or remove targets, or drop the last outside reference
    // to this recogniser: work from a copy and keep ourselves alive.
    auto self = weak_from_this().lock();
    // Because of the copy, a target removed by an earlier handler still gets this round's action,
    // and one added now first hears the next.
    auto targets = targets_;
    for (auto& t : targets) {
        if (auto alive = t.target.lock())
            t.invoke(alive.get(), *this);
    }
    // Prunes the live list rather than the copy, so changes made by handlers survive.
    std::erase_if(targets_, [](const TargetAction& t) { return t.target.expired(); });
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    if (!other || other.get() == this)
        return;
    // Edges are read afresh from the weak pointers, so a destroyed recogniser adds no edge to the
    // search.
    auto explicitEdges = [](const GestureRecognizer& r) {
        std::vector<const GestureRecognizer*> out;
        for (auto& weak : r.requiredToFail_)
            if (auto dep = weak.lock())
                out.push_back(dep.get());
        return out;
    };
    if (WaitsForGraph::reaches(*this, *other, explicitEdges))
        return;
    // If B already requires A, letting A require B would leave both held, each waiting for the
    // other to fail.
    if (WaitsForGraph::closesCycle(*this, *other, explicitEdges)) {
        GestureCoordinator::trace(WaitsForGraph::cycleRefusal(*this, *other), true);
        return;
    }
    requiredToFail_.push_back(other);
}

std::vector<std::shared_ptr<GestureRecognizer>> GestureRecognizer::requiredToFail() const {
    std::vector<std::shared_ptr<GestureRecognizer>> out;
    for (auto& weak : requiredToFail_)
        if (auto r = weak.lock())
            out.push_back(r);
    return out;
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    // Set before the coordinator is told, so a handler run by the resulting cancellation already
    // sees isEnabled() as false.
    enabled_ = enabled;
    if (!enabled && coordinator_)
        coordinator_->recognizerDisabled(*this);
}

void GestureRecognizer::setView(const std::weak_ptr<View>& view) {
    // Leaving a view mid-gesture ends the gesture as disabling would.
    if (coordinator_)
        coordinator_->recognizerDisabled(*this);
    // Replaced last, so view() still gives the old view while the coordinator ends the gesture.
    view_ = view;
}

// Lifted touches stay in touches_ until the sequence ends, so they are filtered by phase here; the
// order of tracking is kept.
std::vector<std::shared_ptr<Touch>> GestureRecognizer::activeTouches() const {
    std::vector<std::shared_ptr<Touch>> out;
    for (auto& t : touches_)
        if (t->phase() != TouchPhase::Ended && t->phase() != TouchPhase::Cancelled)
            out.push_back(t);
    return out;
}

size_t GestureRecognizer::numberOfTouches() const {
    return activeTouches().size();
}

gfx::Point GestureRecognizer::locationInView(const View* view) const {
    auto touches = activeTouches();
    // Once every finger has lifted, the last places they were are the answer.
    if (touches.empty())
        touches = touches_;
    // Guards the division below: with no touch at all the result is a default Point.
    if (touches.empty())
        return {};
    gfx::Point sum;
    for (auto& t : touches) {
        auto p = t->locationInView(view);
        sum.x += p.x;
        sum.y += p.y;
    }
    // Plain average: touches at (10, 20) and (30, 60) give (20, 40).
    return {sum.x / touches.size(), sum.y / touches.size()};
}

// The index counts only touches still down, so when an earlier finger lifts, later ones move down
// by one. An index past the end yields a default Point.
gfx::Point GestureRecognizer::locationOfTouch(size_t index, const View* view) const {
    auto touches = activeTouches();
    if (index >= touches.size())
        return {};
    return touches[index]->locationInView(view);
}

bool GestureRecognizer::tracks(const std::shared_ptr<Touch>& touch) const {
    return std::find(touches_.begin(), touches_.end(), touch) != touches_.end();
}

// Links both sides, which leaveSequence and ignoreTouch undo. There is no duplicate check, so
// callers must ask tracks() first or the touch counts twice in the centroid. shared_from_this
// needs the recogniser to be owned by a shared_ptr, otherwise it throws.
void GestureRecognizer::track(const std::shared_ptr<Touch>& touch) {
    touches_.push_back(touch);
    touch->addGestureRecognizer(shared_from_this());
}

void GestureRecognizer::receiveTouches(TouchPhase phase, const std::vector<std::shared_ptr<Touch>>& touches,
                                       const Event& event) {
    switch (phase) {
    case TouchPhase::Began:
        touchesBegan(touches, event);
        break;
    case TouchPhase::Moved:
        touchesMoved(touches, event);
        break;
    case TouchPhase::Ended:
        touchesEnded(touches, event);
        break;
    case TouchPhase::Cancelled:
        touchesCancelled(touches, event);
        break;
    case TouchPhase::Stationary:
        break;
    }
}

void GestureRecognizer::leaveSequence() {
    // Runs first, while the final state and the touches are still readable by the subclass.
    reset();
    // Written directly because the table has no way back to Possible, and so that no action is
    // sent.
    state_ = State::Possible;
    pendingState_ = State::Possible;
    for (auto& t : touches_)
        t->removeGestureRecognizer(this);
    touches_.clear();
    ignored_.clear();
    coordinator_ = nullptr;
}

void GestureRecognizer::ignoreTouch(const std::shared_ptr<Touch>& touch, const Event&) {
    if (!touch)
        return;
    ignored_.push_back(touch.get());
    // From here on the touch no longer counts in numberOfTouches or the centroid.
    std::erase(touches_, touch);
    touch->removeGestureRecognizer(this);
}

// Callers must not assume the state has changed on return, since the request may be held or
// refused.
void GestureRecognizer::setState(State state) {
    if (coordinator_) {
        coordinator_->requestState(*this, state);
        return;
    }
    // Not taking part in any touch sequence (made and driven by hand): the
    // table still applies, there is simply nobody to wait for.
    if (!isLegalTransition(kind_, state_, state)) {
        GestureCoordinator::trace("refused: " + name() + " " + toString(state_) + " -> " + toString(state));
        return;
    }
    // Stored before the actions go out, so handlers read the new state. After Ended, Cancelled or
    // Failed the table allows nothing more, so a recogniser driven by hand needs leaveSequence or
    // enterState before it can fire again.
    state_ = state;
    if (state != State::Failed)
        sendActions();
}

} // namespace ui
