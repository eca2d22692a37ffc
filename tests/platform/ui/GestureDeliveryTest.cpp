#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "GestureTestSupport.h"
#include "platform/base/SystemLog.h"
#include "platform/ui/Event.h"
#include "platform/ui/GestureCoordinator.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

using namespace ui;
using namespace ui::testing;
using State = GestureRecognizerState;
using Kind = GestureRecognizer::Kind;
using Strings = std::vector<std::string>;

namespace {

class GestureDeliveryTest : public GestureTestBase {};

// Records its own touch handlers, with the time each ran.
class RecordingView : public View {
  public:
    using View::View;
    Strings calls;
    void touchesBegan(const std::vector<std::shared_ptr<Touch>>&, const Event& e) override {
        // Seconds become whole milliseconds by rounding, not truncation: a 60 Hz sample at 0.0667
        // s is written as 67, and 0.3 s can't slip to 299 through floating point error.
        calls.push_back("began@" + std::to_string(static_cast<int>(std::lround(e.timestamp() * 1000))));
    }
    void touchesMoved(const std::vector<std::shared_ptr<Touch>>&, const Event&) override {
        // A run of moves is folded into one entry, so the expected lists don't depend on how many
        // samples a drag has. A move after some other entry is recorded again.
        if (calls.empty() || calls.back() != "moved")
            calls.push_back("moved");
    }
    void touchesEnded(const std::vector<std::shared_ptr<Touch>>&, const Event& e) override {
        calls.push_back("ended@" + std::to_string(static_cast<int>(std::lround(e.timestamp() * 1000))));
    }
    void touchesCancelled(const std::vector<std::shared_ptr<Touch>>&, const Event&) override {
        calls.push_back("cancelled");
    }
};

// Begins at touch-down, Changed at the first move, Ended at the lift.
class TouchDownRecognizer : public GestureRecognizer {
  protected:
    void touchesBegan(const std::vector<std::shared_ptr<Touch>>&, const Event&) override {
        setState(State::Began);
    }
    void touchesMoved(const std::vector<std::shared_ptr<Touch>>&, const Event&) override {
        // Once the state is Changed, later moves ask for nothing, so a drag of many samples sends
        // a single Changed action. Without this check the repeats would go through, as Changed to
        // Changed is legal.
        if (state() == State::Began)
            setState(State::Changed);
    }
    void touchesEnded(const std::vector<std::shared_ptr<Touch>>&, const Event&) override {
        setState(State::Ended);
    }
};

// Asks for whatever a test tells it, so illegal requests can be made.
class ScriptedRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    // The fixture's add builds recognisers without arguments, so the kind has to be settled by a
    // default constructor. The inherited constructors let the discrete subclass pass the other
    // kind.
    ScriptedRecognizer() : GestureRecognizer(Kind::Continuous) {}
    void ask(State s) { setState(s); }
};
class ScriptedDiscreteRecognizer : public ScriptedRecognizer {
  public:
    ScriptedDiscreteRecognizer() : ScriptedRecognizer(Kind::Discrete) {}
};

// Reads the pressure of its touch as a fraction of the most the screen reports.
class ForceRecognizer : public GestureRecognizer {
  public:
    double highest = 0;

  protected:
    void touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event&) override {
        auto& t = *touches.front();
        // A maximum of zero would make the division meaningless, so such a sample is passed over.
        // Keeping the largest fraction means that force falling off before the lift doesn't lower
        // the result.
        if (t.maximumPossibleForce() > 0)
            highest = std::max(highest, t.force() / t.maximumPossibleForce());
    }
};

// The platform's documented rules, as rules: a discrete recogniser leaves
// Possible once, recognised or failed; a continuous one begins or fails, then
// changes any number of times and ends or is cancelled. No state but Possible
// is left other than by the reset at the end of the touch sequence.
bool documentedMove(Kind kind, State from, State to) {
    if (from == State::Possible)
        return to == State::Failed || to == (kind == Kind::Discrete ? State::Recognized : State::Began);
    const bool running = kind == Kind::Continuous && (from == State::Began || from == State::Changed);
    return running && (to == State::Changed || to == State::Ended || to == State::Cancelled);
}

TEST_F(GestureDeliveryTest, TransitionTableAllowsOnlyThePlatformsMoves) {
    const State all[] = {State::Possible, State::Began,     State::Changed,
                         State::Ended,    State::Cancelled, State::Failed};
    for (Kind kind : {Kind::Discrete, Kind::Continuous})
        for (State from : all)
            for (State to : all)
                EXPECT_EQ(GestureRecognizer::isLegalTransition(kind, from, to),
                          documentedMove(kind, from, to))
                    << (kind == Kind::Discrete ? "discrete " : "continuous ") << toString(from) << " -> "
                    << toString(to);
}

// A refused request must leave both the state and the log as they were, and the next request is
// judged from the state that was kept. Asking for Began, Ended, Changed logs s:Began and s:Ended;
// the third request finds Ended and adds nothing.
TEST_F(GestureDeliveryTest, IllegalRequestsAreRefusedWithoutAnAction) {
    struct Case {
        const char* what;
        bool discrete;
        std::vector<State> asks;
        Strings actions;
        State finalState;
    };
    const Case cases[] = {
        {"continuous cannot be recognised outright", false, {State::Ended}, {}, State::Possible},
        {"continuous cannot begin twice", false, {State::Began, State::Began}, {"s:Began"}, State::Began},
        {"ended stays ended",
         false,
         {State::Began, State::Ended, State::Changed},
         {"s:Began", "s:Ended"},
         State::Ended},
        {"discrete cannot begin", true, {State::Began}, {}, State::Possible},
        {"recognised cannot fail", true, {State::Recognized, State::Failed}, {"s:Ended"}, State::Ended},
        {"failed sends nothing", false, {State::Failed, State::Began}, {}, State::Failed},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        log_->clear();
        std::shared_ptr<ScriptedRecognizer> r =
            c.discrete ? add<ScriptedDiscreteRecognizer>("s") : add<ScriptedRecognizer>("s");
        for (State s : c.asks)
            r->ask(s);
        EXPECT_EQ(names(), c.actions);
        EXPECT_EQ(r->state(), c.finalState);
        // Taken off again so that the next case, which reuses the name s, has its own recogniser
        // alone on the view.
        view_->removeGestureRecognizer(r);
    }
}

TEST_F(GestureDeliveryTest, CustomContinuousRecognizerGetsBeganAtTouchDownThenChangedOnce) {
    add<TouchDownRecognizer>("down");
    // player_->play starts the drag without running the clock, unlike the fixture's play, so the
    // test can stop at 1 ms, between the touch-down and the first move.
    player_->play(TouchSequence::drag({mid(), {mid().x + 30, mid().y}}, 0.2));
    runUntil(0.001);
    EXPECT_EQ(names(), Strings{"down:Began"});
    runUntil(1);
    EXPECT_EQ(names(), (Strings{"down:Began", "down:Changed", "down:Ended"}));
}

TEST_F(GestureDeliveryTest, FirmPressDeliversRisingForce) {
    auto force = add<ForceRecognizer>("force");
    play(TouchSequence::firmPress(mid(), 0.8));
    EXPECT_NEAR(force->highest, 0.8, 1e-9);
}

TEST_F(GestureDeliveryTest, ViewsSeeTouchesAfterRecognizersWithTheDefaultFlags) {
    // Same frame as the fixture's own view and added after it, so this one is in front and takes
    // the touches at mid().
    auto recording = std::make_shared<RecordingView>(gfx::Rect(50, 50, 200, 200));
    window_->addSubview(recording);
    view_ = recording;
    struct Case {
        const char* what;
        std::function<void()> setUp;
        TouchSequence sequence;
        Strings calls;
    };
    std::shared_ptr<GestureRecognizer> r;
    const Case cases[] = {
        // A recognised pan takes its touch: the view hears it cancelled.
        {"pan",
         [&] { r = add<PanGestureRecognizer>("pan", recording); },
         TouchSequence::drag({mid(), {mid().x + 50, mid().y}}, 0.3),
         {"began@0", "moved", "cancelled"}},
        // A tap is decided at the lift; delaysTouchesEnded keeps the lift back, then it is cancelled.
        {"tap",
         [&] { r = add<TapGestureRecognizer>("tap", recording); },
         TouchSequence::tap(mid()),
         {"began@0", "cancelled"}},
        // A double tap fails after its window; only then does the view hear the first lift.
        {"double tap failing",
         [&] {
             // The 400 expected below is the time at which the held lift is handed to the view,
             // not the time the finger rose.
             auto t = add<TapGestureRecognizer>("double", recording);
             t->setNumberOfTapsRequired(2);
             r = t;
         },
         TouchSequence::tap(mid()),
         {"began@0", "ended@400"}},
        // Nothing to wait for: the view hears everything at once.
        {"not cancelling",
         [&] {
             r = add<PanGestureRecognizer>("pan", recording);
             r->setCancelsTouchesInView(false);
         },
         TouchSequence::drag({mid(), {mid().x + 50, mid().y}}, 0.3),
         {"began@0", "moved", "ended@300"}},
        // delaysTouchesBegan holds even the touch-down back until the tap fails
        // (the finger passes 10 points at the fourth 60 Hz sample).
        {"delays began",
         [&] {
             // 50 points in 0.3 s is about 2.8 points per sample: 8.3 after the third, 11.1 after
             // the fourth at 66.7 ms. The tap fails there, and the held touch-down comes out
             // stamped 67.
             auto t = add<TapGestureRecognizer>("tap", recording);
             t->setDelaysTouchesBegan(true);
             r = t;
         },
         TouchSequence::drag({mid(), {mid().x + 50, mid().y}}, 0.3),
         {"began@67", "moved", "ended@300"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        recording->calls.clear();
        auto start = now();
        player_->play(c.sequence);
        runUntil(start + 2);
        // Times are relative to the start of the case.
        Strings got;
        for (auto& call : recording->calls) {
            auto at = call.find('@');
            if (at == std::string::npos) {
                got.push_back(call);
                continue;
            }
            // The clock runs on from case to case. With a start of 2 s, an entry began@2067 gives
            // 2067 - 2000 = 67 and is written back as began@67. The start is rounded in the same
            // way as the entry.
            int ms = std::stoi(call.substr(at + 1)) - static_cast<int>(std::lround(start * 1000));
            got.push_back(call.substr(0, at + 1) + std::to_string(ms));
        }
        EXPECT_EQ(got, c.calls);
        recording->removeGestureRecognizer(r);
    }
}

TEST_F(GestureDeliveryTest, TouchFallsThroughAWindowThatHitsNothing) {
    struct PassThroughWindow : Window {
        using Window::Window;
        bool pointInside(gfx::Point, const Event*) override { return false; }
    };
    auto overlay = std::make_shared<PassThroughWindow>(gfx::Rect(0, 0, 320, 480));
    // Raised above the fixture's window and made visible, since windows start hidden. Otherwise
    // the touch could miss the overlay for another reason than pointInside, and the test would
    // prove nothing.
    overlay->setWindowLevel(WindowLevel::Alert);
    overlay->setHidden(false);
    // A non-empty list replaces the default of just window_. The dispatcher's callback reads it
    // when called, so it may be filled after SetUp.
    windows_ = {overlay, window_};
    add<TapGestureRecognizer>("tap");
    add<TapGestureRecognizer>("overlay", overlay);
    play(TouchSequence::tap(mid()));
    EXPECT_EQ(names(), Strings{"tap:Ended"});
}

TEST_F(GestureDeliveryTest, WaitingCyclesAreRefusedFromEverySource) {
    auto a = add<TapGestureRecognizer>("a");
    auto b = add<TapGestureRecognizer>("b");
    a->requireGestureRecognizerToFail(b);
    // a already waits for b, so this would close a loop in which each waits for the other. The
    // request is dropped and the earlier one stands, as the two lists below show.
    b->requireGestureRecognizerToFail(a);
    EXPECT_EQ(a->requiredToFail().size(), 1u);
    EXPECT_TRUE(b->requiredToFail().empty());

    // A delegate asking b to wait for a closes the same cycle at run time.
    struct WaitForEveryone : GestureRecognizerDelegate {
        bool gestureRecognizerShouldRequireFailureOfGestureRecognizer(GestureRecognizer&,
                                                                      GestureRecognizer&) override {
            return true;
        }
    };
    auto delegate = std::make_shared<WaitForEveryone>();
    b->setDelegate(delegate);
    Strings trace;
    // The sink is static and its lambda refers to the local trace, so it has to be cleared again
    // before trace goes out of scope.
    GestureCoordinator::setTraceSink([&](const std::string& line) { trace.push_back(line); });
    player_->play(TouchSequence::tap(mid()));
    runUntil(0.01);
    EXPECT_TRUE(dispatcher_->coordinator().waitsFor(*a, *b));
    EXPECT_FALSE(dispatcher_->coordinator().waitsFor(*b, *a));
    GestureCoordinator::setTraceSink({});
    EXPECT_TRUE(std::any_of(trace.begin(), trace.end(),
                            [](auto& l) { return l.find("refused: b waits for a") != std::string::npos; }));
    runUntil(1);
    // b, which may not wait, is recognised; a, waiting for it, fails.
    EXPECT_EQ(names(), Strings{"b:Ended"});
}

// A refused requirement is said on stderr once, with or without the trace on.
// Each case runs in a fresh process, where the variable is read anew.
TEST(GestureDiagnosticsTest, ARefusedRequirementIsPrintedOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* flag : {"", "1"}) {
        // The pattern is anchored at both ends and so describes the whole of stderr: one line and
        // no more. A second print of the refusal, or extra trace output, would break the match.
        // std::exit ends the child with code 0; a statement that simply returned would count as a
        // failure.
        EXPECT_EXIT(
            {
                setenv("TL_GESTURE_LOG", flag, 1);
                auto a = std::make_shared<TapGestureRecognizer>();
                auto b = std::make_shared<TapGestureRecognizer>();
                a->setName("a");
                b->setName("b");
                a->requireGestureRecognizerToFail(b);
                b->requireGestureRecognizerToFail(a);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "^gesture: refused: b waits for a would close a cycle\n$")
            << "TL_GESTURE_LOG=" << flag;
    }
}

TEST_F(GestureDeliveryTest, TargetsAndDelegateAreHeldWeakly) {
    auto pan = add<PanGestureRecognizer>("pan");
    int calls = 0;
    {
        auto owner = std::make_shared<int>(0);
        pan->addTarget(owner, [&](GestureRecognizer&) { ++calls; });
        auto delegate = std::make_shared<GestureRecognizerDelegate>();
        pan->setDelegate(delegate);
    }
    EXPECT_EQ(pan->delegate(), nullptr);
    // The pan is still recognised and the fixture's own target still logs it, because log_ is
    // alive. So a count of 0 means that the expired target was skipped, not that no action was
    // sent.
    play(TouchSequence::drag({mid(), {mid().x + 50, mid().y}}, 0.3));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(firstStateOf("pan"), "Began");
}

// Each skip is said in the system log.
TEST_F(GestureDeliveryTest, BadRawInputIsSkipped) {
    base::SystemLog::shared().clear();
    add<TapGestureRecognizer>("tap");
    // A move and a lift for a finger that never landed, a location that is not a number.
    dispatcher_->dispatch({{RawTouch{7, TouchPhase::Moved, mid()}}});
    dispatcher_->dispatch({{RawTouch{7, TouchPhase::Ended, mid()}}});
    dispatcher_->dispatch({{RawTouch{8, TouchPhase::Began, {NAN, 10}}}});
    EXPECT_TRUE(dispatcher_->touches().empty());
    // A second touch-down of a finger already down changes nothing.
    dispatcher_->dispatch({{RawTouch{1, TouchPhase::Began, mid()}}});
    dispatcher_->dispatch({{RawTouch{1, TouchPhase::Began, {0, 0}}}});
    ASSERT_EQ(dispatcher_->touches().size(), 1u);
    EXPECT_EQ(dispatcher_->touches().front()->view(), view_);
    dispatcher_->dispatch({{RawTouch{1, TouchPhase::Ended, mid()}}});
    runUntil(1);
    EXPECT_EQ(names(), Strings{"tap:Ended"});
    for (const char* line :
         {"touch: finger 7 skipped: it is not down", "touch: finger 8 skipped: location is not a number",
          "touch: finger 1 skipped: it is already down"})
        EXPECT_TRUE(base::SystemLog::shared().contains(line)) << line;
}

} // namespace
