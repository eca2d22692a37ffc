#pragma once
// Base of every gesture recogniser: state machine, target/action pairs,
// delegate, failure requirements and the touch hooks subclasses override.
//
// Threading: main thread only.
// Ownership: the view a recogniser is attached to holds it strongly; the
// recogniser holds its view, targets, delegate and the recognisers it must
// wait for weakly. Make recognisers with std::make_shared.
//
// Legal state changes (anything else is refused and logged under
// TL_GESTURE_LOG):
//
//   kind        from                   to
//   discrete    Possible               Recognized (= Ended), Failed
//   continuous  Possible               Began, Failed
//   continuous  Began                  Changed, Ended, Cancelled
//   continuous  Changed                Changed, Ended, Cancelled
//   both        Ended, Cancelled,      Possible (reset, by the coordinator only)
//               Failed
//
// An action message goes to every live target on entering Began, Changed,
// Ended/Recognized and Cancelled; never on Failed. A recogniser that must wait
// for others stays Possible (as its subclass sees it) until they have failed;
// the coordinator then applies the state it asked for.
#include "platform/graphics/Geometry.h"
#include "platform/ui/Touch.h"

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Event;
class GestureCoordinator;
class GestureRecognizer;
class Touch;
class View;
class Window;

enum class GestureRecognizerState : int {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Recognized = 3,
    Cancelled = 4,
    Failed = 5,
};

const char* toString(GestureRecognizerState state);

// Every answer defaults to the platform's: begin, receive every touch, never
// together with another, no extra failure requirements.
class GestureRecognizerDelegate {
  public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
    // Yes from either recogniser's delegate lets the two recognise together.
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                                                     GestureRecognizer&) {
        return false;
    }
    // Yes: the first waits for `other` to fail.
    virtual bool gestureRecognizerShouldRequireFailureOfGestureRecognizer(GestureRecognizer&,
                                                                          GestureRecognizer& /*other*/) {
        return false;
    }
    // Yes: `other` waits for the first to fail.
    virtual bool gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(GestureRecognizer&,
                                                                            GestureRecognizer& /*other*/) {
        return false;
    }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
  public:
    using State = GestureRecognizerState;
    enum class Kind { Discrete, Continuous };

    explicit GestureRecognizer(Kind kind = Kind::Continuous);
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    static bool isLegalTransition(Kind kind, State from, State to);

    Kind kind() const { return kind_; }
    State state() const { return state_; }
    // A name for diagnostics ("single tap"); defaults to the class name.
    std::string name() const { return name_.empty() ? className() : name_; }
    void setName(std::string name) { name_ = std::move(name); }
    virtual std::string className() const { return "GestureRecognizer"; }

    // ---- Targets (held weakly; a gone target is skipped) ----
    template <class T, class R>
    requires std::derived_from<R, GestureRecognizer>
    void addTarget(const std::shared_ptr<T>& target, void (T::*action)(R&)) {
        addTargetAction(target, [action](void* t, GestureRecognizer& r) {
            if (auto* typed = dynamic_cast<R*>(&r))
                (static_cast<T*>(t)->*action)(*typed);
        });
    }
    template <class T> void addTarget(const std::shared_ptr<T>& target, void (T::*action)()) {
        addTargetAction(target, [action](void* t, GestureRecognizer&) { (static_cast<T*>(t)->*action)(); });
    }
    // A free-standing handler kept alive by `owner`.
    void addTarget(const std::shared_ptr<void>& owner, std::function<void(GestureRecognizer&)> handler);
    // Removes every action of `target` (nullptr: all targets).
    void removeTarget(const void* target);

    // ---- Delegate (held weakly) ----
    void setDelegate(const std::shared_ptr<GestureRecognizerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }

    // ---- Failure requirements ----
    // This recogniser may leave Possible only once `other` has failed; it fails
    // when `other` is recognised. Refused (logged) when `other` already waits
    // for this one, directly or through others.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);
    // The live recognisers named by requireGestureRecognizerToFail.
    std::vector<std::shared_ptr<GestureRecognizer>> requiredToFail() const;

    // ---- Flags ----
    // Disabled recognisers get no touches; disabling one that is recognising
    // cancels it (one action with Cancelled), one that is still deciding fails.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool c) { cancelsTouchesInView_ = c; }
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool d) { delaysTouchesBegan_ = d; }
    bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
    void setDelaysTouchesEnded(bool d) { delaysTouchesEnded_ = d; }

    // ---- View and touches ----
    std::shared_ptr<View> view() const { return view_.lock(); }
    // Called by View::addGestureRecognizer / removeGestureRecognizer only.
    // Moving a recogniser off its view ends its part in the current gesture.
    void setView(const std::weak_ptr<View>& view);
    // Touches this recogniser tracks that are still down.
    size_t numberOfTouches() const;
    // Centroid of the tracked touches in `view` (nullptr: window coordinates).
    virtual gfx::Point locationInView(const View* view) const;
    gfx::Point locationOfTouch(size_t index, const View* view) const;
    // True while the recogniser asked to leave Possible and waits for others.
    bool isAwaitingFailure() const { return pendingState_ != State::Possible; }

    // ---- Subclass overrides consulted by the coordinator ----
    virtual bool canPreventGestureRecognizer(const GestureRecognizer&) const { return true; }
    virtual bool canBePreventedByGestureRecognizer(const GestureRecognizer&) const { return true; }
    virtual bool shouldRequireFailureOfGestureRecognizer(const GestureRecognizer&) const { return false; }
    virtual bool shouldBeRequiredToFailByGestureRecognizer(const GestureRecognizer&) const { return false; }

    // ---- Taking part in a touch sequence: the coordinator's side ----
    // The coordinator running this recogniser's current touch sequence, or nothing.
    GestureCoordinator* coordinator() const { return coordinator_; }
    void setCoordinator(GestureCoordinator* coordinator) { coordinator_ = coordinator; }
    // The state asked for while waiting for others (Possible when not waiting).
    State heldState() const { return pendingState_; }
    void holdState(State state) { pendingState_ = state; }
    // A state the coordinator decided; no action is sent.
    void enterState(State state) { state_ = state; }
    // The current state's action to every live target.
    void sendActions();
    // Every touch of the sequence given to this recogniser, lifted ones included.
    const std::vector<std::shared_ptr<Touch>>& trackedTouches() const { return touches_; }
    bool tracks(const std::shared_ptr<Touch>& touch) const;
    void track(const std::shared_ptr<Touch>& touch);
    // One phase change of tracked touches, to the subclass's hook.
    void receiveTouches(TouchPhase phase, const std::vector<std::shared_ptr<Touch>>& touches,
                        const Event& event);
    // True when the recogniser, left Possible after all its touches ended,
    // still expects more (a tap waiting for its next tap). Otherwise the
    // coordinator fails it so it cannot hold up those waiting for it.
    virtual bool awaitsFurtherTouches() const { return false; }
    // Leaves the sequence: reset, Possible again, no touches, no coordinator.
    void leaveSequence();

  protected:
    // Asks for a new state; the coordinator applies it now, holds it while
    // failure requirements are undecided, or refuses it when illegal.
    void setState(State state);

    // The touches of one phase change that this recogniser tracks.
    virtual void touchesBegan(const std::vector<std::shared_ptr<Touch>>&, const Event&) {}
    virtual void touchesMoved(const std::vector<std::shared_ptr<Touch>>&, const Event&) {}
    virtual void touchesEnded(const std::vector<std::shared_ptr<Touch>>&, const Event&) {}
    virtual void touchesCancelled(const std::vector<std::shared_ptr<Touch>>&, const Event&) {}
    // After a terminal state, once its touches have ended; the state is
    // Possible again afterwards.
    virtual void reset() {}
    // The touch stays with the recogniser's view: never cancelled there, and
    // no longer delivered here.
    void ignoreTouch(const std::shared_ptr<Touch>& touch, const Event& event);

    // The tracked touches that are still down (subclasses read locations).
    std::vector<std::shared_ptr<Touch>> activeTouches() const;

  private:
    struct TargetAction {
        std::weak_ptr<void> target;
        const void* identity;
        std::function<void(void*, GestureRecognizer&)> invoke;
    };
    void addTargetAction(const std::shared_ptr<void>& target,
                         std::function<void(void*, GestureRecognizer&)> invoke);

    Kind kind_;
    State state_ = State::Possible;
    // The state asked for while waiting (Possible when not waiting).
    State pendingState_ = State::Possible;
    std::string name_;
    std::vector<TargetAction> targets_;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
    std::weak_ptr<View> view_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesBegan_ = false;
    bool delaysTouchesEnded_ = true;
    // Set while the recogniser takes part in a coordinator's touch sequence.
    GestureCoordinator* coordinator_ = nullptr;
    std::vector<std::shared_ptr<Touch>> touches_;
    std::vector<const Touch*> ignored_;
};

} // namespace ui
