#pragma once
// Runs the recognisers of the current touches side by side and decides who
// wins, the way the platform does.
//
//   event                                   before            after / action
//   ---------------------------------------------------------------------------
//   touch lands on a recogniser's view      not taking part   joins, edges added
//   asks Began/Recognized, waits for none   Possible          Began/Recognized, action;
//     undecided                                               those waiting for it fail;
//                                                             others that may not run with
//                                                             it fail (Possible) or are
//                                                             cancelled (Began/Changed)
//   asks Began/Recognized, something it     Possible          Possible, held (pending)
//     waits for is undecided
//   something it waits for fails            pending           the held state, as above
//   something it waits for is recognised    Possible/pending  Failed
//   should-begin (delegate or view) says no Possible          Failed
//   all its touches ended, undecided, not   Possible          Failed
//     awaiting further touches
//   terminal and all its touches ended      Ended/Cancelled/  Possible (reset), leaves
//                                           Failed
//
// "Waits for" edges come from every source: explicit requirements, either
// delegate question and the subclass overrides. An edge that would close a
// cycle is refused (logged). Recognisers see each touch phase in an order
// where whatever they wait for has seen it first.
//
// TL_GESTURE_LOG=1 logs each decision to stderr.
//
// Threading: main thread only. Recognisers are held strongly only while they
// take part; the coordinator drops them at reset.
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/WaitsForGraph.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class GestureCoordinator {
  public:
    GestureCoordinator();
    ~GestureCoordinator();
    GestureCoordinator(const GestureCoordinator&) = delete;
    GestureCoordinator& operator=(const GestureCoordinator&) = delete;

    // A touch landed: offer it to `candidates` (hit view first, then its
    // ancestors' recognisers).
    void touchBegan(const std::shared_ptr<Touch>& touch,
                    const std::vector<std::shared_ptr<GestureRecognizer>>& candidates);
    // Delivers one phase of `touches` to the recognisers tracking them.
    void deliver(TouchPhase phase, const std::vector<std::shared_ptr<Touch>>& touches, const Event& event);
    // Resets recognisers that are done; fails undecided ones whose touches all ended.
    void settle();

    // Recognisers currently taking part, in delivery order.
    std::vector<std::shared_ptr<GestureRecognizer>> activeRecognizers() const;
    // True when `waiter` waits for `other` in the current sequence.
    bool waitsFor(const GestureRecognizer& waiter, const GestureRecognizer& other) const;

    // Called just before a recogniser that cancels touches in its view sends
    // its first action; and after any decision (so delayed touches can go on).
    std::function<void(GestureRecognizer&, const std::vector<std::shared_ptr<Touch>>&)> onWillRecognize;
    std::function<void()> onDecision;

    // Diagnostics: every decision line goes here when set (tests), and to
    // stderr when TL_GESTURE_LOG is set; an `always` line goes to stderr anyway.
    static void setTraceSink(std::function<void(const std::string&)> sink);
    static void trace(const std::string& line, bool always = false);

    // From a recogniser taking part: it asks for `state` (see
    // GestureRecognizer::setState), or it was disabled or moved off its view.
    void requestState(GestureRecognizer& recognizer, GestureRecognizer::State state);
    void recognizerDisabled(GestureRecognizer& recognizer);

  private:
    void join(const std::shared_ptr<GestureRecognizer>& recognizer);
    void leave(GestureRecognizer& recognizer);
    // Explicit requirements, or (dynamic) the delegates' and subclasses' answers.
    bool asksToWait(GestureRecognizer& waiter, GestureRecognizer& other, bool dynamic) const;
    void addEdge(GestureRecognizer& waiter, GestureRecognizer& other);
    bool mayRunTogether(GestureRecognizer& a, GestureRecognizer& b) const;
    bool prevents(GestureRecognizer& a, GestureRecognizer& b) const;
    void leavePossible(GestureRecognizer& recognizer, GestureRecognizer::State state);
    void begin(GestureRecognizer& recognizer, GestureRecognizer::State state);
    void fail(GestureRecognizer& recognizer, const std::string& why);
    void cancel(GestureRecognizer& recognizer, const std::string& why);
    void releaseWaitersOf(GestureRecognizer& recognizer);
    bool hasUndecidedDependencies(const GestureRecognizer& recognizer) const;
    void decided();
    std::vector<GestureRecognizer*> deliveryOrder() const;

    std::vector<std::shared_ptr<GestureRecognizer>> active_;
    // Between recognisers in active_ only.
    WaitsForGraph waits_;
    int depth_ = 0;
};

} // namespace ui
