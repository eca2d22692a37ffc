/*
 * Plays whole finger sequences at several recognisers at once and checks which of them acts, in
 * what order and at what time. The contest is settled by fixed failure requirements, by delegates
 * asked during the gesture, and by the recognisers' own limits on movement and duration. Results
 * are read from the fixture's action log, which tests with several sequences clear in between.
 * Where the waiting itself matters, a test starts the player and stops the clock partway to look
 * at a recogniser that is being held back.
 */
#include <gtest/gtest.h>

#include "GestureTestSupport.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

using namespace ui;
using namespace ui::testing;
using State = GestureRecognizerState;
using Strings = std::vector<std::string>;

namespace {

class GestureRecognitionTest : public GestureTestBase {};

struct YesDelegate : GestureRecognizerDelegate {
    bool simultaneous = false;
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                                             GestureRecognizer&) override {
        return simultaneous;
    }
};

// The player's answer: anything outside my view waits for me.
struct OwnsItsTouchesDelegate : GestureRecognizerDelegate {
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                                             GestureRecognizer&) override {
        return true;
    }
    // Answering true makes other wait until me has failed. A recogniser on my view or below it
    // isn't held up, since isDescendantOfView counts the view itself. With me on the player and
    // other on the page around it, the page isn't a descendant of the player, so the page's
    // recogniser waits. If my view is gone or has no superview, nobody waits.
    bool gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(GestureRecognizer& me,
                                                                    GestureRecognizer& other) override {
        auto mine = me.view();
        auto theirs = other.view();
        if (!mine || !mine->superview())
            return false;
        return !(theirs && theirs->isDescendantOfView(mine.get()));
    }
};

TEST_F(GestureRecognitionTest, SingleTapWaitingForDoubleTapFiresAfterTheWindowOrNotAtAll) {
    struct Case {
        const char* what;
        TouchSequence sequence;
        Strings expected;
    };
    const Case cases[] = {
        {"one tap", TouchSequence::tap(mid()), {"single:Ended"}},
        {"two taps", TouchSequence::doubleTap(mid()), {"double:Ended"}},
        {"two taps too slow",
         TouchSequence::tap(mid()).followedBy(TouchSequence::tap(mid(), 2), 0.5),
         {"single:Ended", "single:Ended"}},
    };
    auto dbl = add<TapGestureRecognizer>("double");
    dbl->setNumberOfTapsRequired(2);
    auto single = add<TapGestureRecognizer>("single");
    single->requireGestureRecognizerToFail(dbl);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        log_->clear();
        double start = now();
        play(c.sequence);
        EXPECT_EQ(names(), c.expected);
        // The single tap can't fire at the lift: it is held until the double tap gives up, so its
        // time is the length of the tap plus the longest gap allowed between taps. In the double
        // tap case there is no such entry and first returns null.
        if (auto a = first("single"); a && std::string(c.what) == "one tap") {
            EXPECT_DOUBLE_EQ(a->time - start,
                             TouchSequence::kTapDuration + TapGestureRecognizer::kMaximumTapInterval);
        }
    }
}

TEST_F(GestureRecognitionTest, PanWaitingForFourSwipesStartsOnlyOnceTheyFailed) {
    auto pan = add<PanGestureRecognizer>("pan");
    std::vector<std::shared_ptr<SwipeGestureRecognizer>> swipes;
    for (auto [name, dir] : {std::pair{"right", SwipeDirection::Right},
                             {"left", SwipeDirection::Left},
                             {"up", SwipeDirection::Up},
                             {"down", SwipeDirection::Down}}) {
        auto s = add<SwipeGestureRecognizer>(name);
        s->setDirection(dir);
        pan->requireGestureRecognizerToFail(s);
        swipes.push_back(s);
    }
    // A slow drag: 40 points in 1.2 s never makes a swipe; the right swipe
    // gives up at its maximum duration and only then may the pan begin.
    player_->play(TouchSequence::drag({mid(), {mid().x + 40, mid().y}}, 1.2));
    // Stops 10 ms before the swipe's time limit. The pan has seen enough movement to want to
    // begin, which isAwaitingFailure shows, but no action may have been sent yet.
    runUntil(SwipeGestureRecognizer::kMaximumDuration - 0.01);
    EXPECT_TRUE(namesOf("pan").empty());
    EXPECT_TRUE(pan->isAwaitingFailure());
    runUntil(2);
    ASSERT_NE(first("pan"), nullptr);
    // The pan begins at the very moment the last swipe gives up, not at the next finger sample, so
    // the time can be compared exactly.
    EXPECT_DOUBLE_EQ(first("pan")->time, SwipeGestureRecognizer::kMaximumDuration);
    EXPECT_EQ(firstStateOf("pan"), "Began");
    EXPECT_EQ(lastStateOf("pan"), "Ended");
    for (auto& s : swipes)
        EXPECT_TRUE(namesOf(s->name()).empty()) << s->name();
}

TEST_F(GestureRecognitionTest, QuickFlickIsASwipeNotAPan) {
    auto pan = add<PanGestureRecognizer>("pan");
    const std::pair<const char*, unsigned> directions[] = {{"right", SwipeDirection::Right},
                                                           {"left", SwipeDirection::Left},
                                                           {"up", SwipeDirection::Up},
                                                           {"down", SwipeDirection::Down}};
    for (auto [name, dir] : directions) {
        auto s = add<SwipeGestureRecognizer>(name);
        s->setDirection(dir);
        // The pan has to see all four swipes fail. A flick of 100 points in 0.1 s makes the swipe
        // of its direction succeed, so that condition isn't met and the pan stays silent.
        pan->requireGestureRecognizerToFail(s);
    }
    for (auto [name, dir] : directions) {
        SCOPED_TRACE(name);
        log_->clear();
        play(TouchSequence::swipe(mid(), dir, 100, 0.1));
        EXPECT_EQ(names(), Strings{std::string(name) + ":Ended"});
    }
}

TEST_F(GestureRecognitionTest, LongPressWaitingForPanNeedsAStillFinger) {
    auto pan = add<PanGestureRecognizer>("pan");
    auto press = add<LongPressGestureRecognizer>("press");
    press->requireGestureRecognizerToFail(pan);

    // Held still: the press is due at 0.5 s but the pan is undecided while the
    // finger is down, so the press goes through once the pan fails at the lift.
    player_->play(TouchSequence::longPress(mid(), 0.8));
    // 10 ms before the lift at 0.8 s and well past the 0.5 s at which the press was due, so an
    // empty log here shows that the press is being held, not that it is early.
    runUntil(0.79);
    EXPECT_TRUE(names().empty());
    EXPECT_TRUE(press->isAwaitingFailure());
    runUntil(2);
    EXPECT_EQ(names(), (Strings{"press:Began", "press:Ended"}));

    // Moving: the press fails, the pan wins.
    log_->clear();
    play(TouchSequence::drag({mid(), {mid().x, mid().y + 60}}, 0.8));
    EXPECT_TRUE(namesOf("press").empty());
    EXPECT_EQ(firstStateOf("pan"), "Began");
}

TEST_F(GestureRecognitionTest, LongPressFiresOnItsTimerWhenNothingHoldsItUp) {
    auto press = add<LongPressGestureRecognizer>("press");
    player_->play(TouchSequence::longPress(mid(), 0.8));
    runUntil(2);
    ASSERT_EQ(names(), (Strings{"press:Began", "press:Ended"}));
    // The finger is still and sends nothing useful at this moment, so the exact time shows that a
    // timer, not a touch, starts the press.
    EXPECT_DOUBLE_EQ(first("press")->time, LongPressGestureRecognizer::kMinimumPressDuration);
}

TEST_F(GestureRecognitionTest, SwipeWaitingForPinchStaysSilentDuringAPinch) {
    auto pinch = add<PinchGestureRecognizer>("pinch");
    auto swipe = add<SwipeGestureRecognizer>("swipe");
    swipe->setDirection(SwipeDirection::Right | SwipeDirection::Left);
    swipe->requireGestureRecognizerToFail(pinch);
    double lastScale = 0;
    // Targets are held weakly, so the callback needs an owner that outlives the gesture; log_
    // serves as one. The cast is sound because this target is added to the pinch alone.
    pinch->addTarget(
        log_, [&](GestureRecognizer& g) { lastScale = static_cast<PinchGestureRecognizer&>(g).scale(); });

    play(TouchSequence::pinch(mid(), 40, 160, 0.3));
    EXPECT_TRUE(namesOf("swipe").empty());
    EXPECT_EQ(firstStateOf("pinch"), "Began");
    EXPECT_EQ(lastStateOf("pinch"), "Ended");
    // Relative to the span when it began (just past 50 points).
    EXPECT_GT(lastScale, 2.5);
    // The final span is 160, so a start at exactly 50 would give 160 / 50 = 3.2, the upper limit.
    // A start a little later gives less: from 53.3 points the scale is 3.0.
    EXPECT_LT(lastScale, 3.2);
}

TEST_F(GestureRecognitionTest, RecognizerOnAViewMakesOuterRecognizersWaitThroughItsDelegate) {
    // A page that scrolls, with the player on it.
    auto page = std::make_shared<View>(gfx::Rect(0, 0, 320, 480));
    window_->addSubview(page);
    auto player = std::make_shared<View>(gfx::Rect(50, 50, 100, 100));
    page->addSubview(player);
    auto scroll = add<PanGestureRecognizer>("scroll", page);
    auto move = add<PanGestureRecognizer>("move", player);
    auto delegate = std::make_shared<OwnsItsTouchesDelegate>();
    move->setDelegate(delegate);

    // The drag starts on the player, which lies inside the page, so both recognisers receive it.
    // The delegate allows simultaneous recognition, yet scroll stays silent: it has to wait for
    // move to fail, and move succeeds.
    play(TouchSequence::drag({{100, 100}, {100, 200}}, 0.5));
    EXPECT_TRUE(namesOf("scroll").empty());
    EXPECT_EQ(firstStateOf("move"), "Began");

    log_->clear();
    // (250, 300) is outside the player's frame, so move gets no touch and scroll has nothing to
    // wait for.
    play(TouchSequence::drag({{250, 300}, {250, 400}}, 0.5));
    EXPECT_TRUE(namesOf("move").empty());
    EXPECT_EQ(firstStateOf("scroll"), "Began");
}

TEST_F(GestureRecognitionTest, SimultaneousRecognitionFollowsEitherDelegate) {
    struct Case {
        bool panSays, pinchSays;
        bool pinchActs;
    };
    // One yes from either side is enough to let the pinch act beside the pan; with two refusals
    // the pan, being first, shuts it out.
    const Case cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    auto pan = add<PanGestureRecognizer>("pan");
    auto pinch = add<PinchGestureRecognizer>("pinch");
    auto panDelegate = std::make_shared<YesDelegate>();
    auto pinchDelegate = std::make_shared<YesDelegate>();
    pan->setDelegate(panDelegate);
    pinch->setDelegate(pinchDelegate);
    for (auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.panSays << c.pinchSays);
        panDelegate->simultaneous = c.panSays;
        pinchDelegate->simultaneous = c.pinchSays;
        log_->clear();
        // Two fingers drifting right faster than they spread: the pan begins first.
        std::vector<TimedTouchEvent> events;
        // 21 samples, 20 ms apart. The fingers sit at 130 + 70f and 170 + 90f, so their centre
        // travels 80 points while the span grows only from 40 to 60. At f = 0.5 the centre has
        // moved 40 points and the span just 10.
        for (int i = 0; i <= 20; ++i) {
            double f = i / 20.0;
            auto phase = i == 0 ? TouchPhase::Began : TouchPhase::Moved;
            events.push_back({f * 0.4, RawTouchEvent{{RawTouch{1, phase, {130 + 80 * f - 10 * f, 150}},
                                                      RawTouch{2, phase, {170 + 80 * f + 10 * f, 150}}}}});
        }
        events.push_back({0.45, RawTouchEvent{{RawTouch{1, TouchPhase::Ended, {200, 150}},
                                               RawTouch{2, TouchPhase::Ended, {260, 150}}}}});
        play(TouchSequence(events));
        EXPECT_EQ(firstStateOf("pan"), "Began");
        EXPECT_EQ(lastStateOf("pan"), "Ended");
        EXPECT_EQ(!namesOf("pinch").empty(), c.pinchActs);
    }
}

TEST_F(GestureRecognitionTest, DisablingMidGestureCancelsOnceAndStopsTouches) {
    auto pan = add<PanGestureRecognizer>("pan");
    player_->play(TouchSequence::drag({mid(), {mid().x + 100, mid().y}}, 1.0));
    runUntil(0.5);
    ASSERT_EQ(pan->state(), State::Changed);
    log_->clear();
    // Halfway through the drag. The pan must report Cancelled once, and the remaining half second
    // of moves and the lift must add nothing.
    pan->setEnabled(false);
    runUntil(2);
    EXPECT_EQ(names(), Strings{"pan:Cancelled"});

    // Still off: nothing. Back on: a fresh gesture.
    log_->clear();
    play(TouchSequence::drag({mid(), {mid().x + 100, mid().y}}, 0.5));
    EXPECT_TRUE(names().empty());
    pan->setEnabled(true);
    play(TouchSequence::drag({mid(), {mid().x + 100, mid().y}}, 0.5));
    EXPECT_EQ(firstStateOf("pan"), "Began");
}

TEST_F(GestureRecognitionTest, PanTranslationIsCumulativeAndCanBeReset) {
    auto pan = add<PanGestureRecognizer>("pan");
    std::vector<gfx::Point> seen;
    pan->addTarget(log_, [&](GestureRecognizer& g) {
        auto& p = static_cast<PanGestureRecognizer&>(g);
        seen.push_back(p.translationInView(view_.get()));
        // Setting the translation back to zero makes the next reading start from here. Without it
        // each reading would be the distance from the start, and their sum would far exceed the
        // drag's (60, -30).
        p.setTranslation({0, 0}, view_.get());
    });
    play(TouchSequence::drag({mid(), {mid().x + 60, mid().y - 30}}, 0.5));
    gfx::Point sum;
    for (auto& p : seen) {
        sum.x += p.x;
        sum.y += p.y;
    }
    // Each event carries only the movement since the previous one; together the whole drag.
    EXPECT_NEAR(sum.x, 60, 1e-9);
    EXPECT_NEAR(sum.y, -30, 1e-9);
}

} // namespace
