/*
 * Checks how views and layers animate, on a virtual clock. A change in an animation block sets the
 * model value at once and leaves a record, from which the presented value is worked out for a
 * given time. The tests lean on that split: presentationAt samples a moment without moving the
 * clock, while runUntil moves it, so that records end and completions run. Block animations,
 * transitions, bare timing and explicit layer animations are covered in turn, mostly with linear
 * curves so that the expected values can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/DisplayTracker.h"
#include "platform/ui/MediaTiming.h"
#include "platform/ui/SnapshotProvider.h"
#include "platform/ui/View.h"

using namespace ui;
using gfx::Point;
using gfx::Rect;

namespace {

// A new fixture, and so a new view, is made for each test. The clock starts at 0, which lets the
// tests give times as plain numbers when they animate at the start.
class UiAnimationTest : public ui::testing::VirtualTimeTest {
  protected:
    std::shared_ptr<View> view = std::make_shared<View>(Rect{0, 0, 10, 10}); // center (5, 5)
};

// The model must read 105 right after the block, while the presented centre follows the curve
// between 5 and 105.
TEST_F(UiAnimationTest, ModelAtOncePresentationByCurve) {
    struct Case {
        const char* name;
        unsigned options;
        double at;
        double expectedX; // center.x presented, moving from 5 to 105 over 1 s
    };
    // Linear at a quarter gives 5 + 100 * 0.25 = 30. Ease-in-out has covered 0.129162 of the way
    // by then, giving 17.9162; the curve is symmetric, so at three quarters the same share is
    // still to go, giving 92.0838.
    const Case cases[] = {
        {"linear quarter", AnimationOption::CurveLinear, 0.25, 30},
        {"linear half", AnimationOption::CurveLinear, 0.5, 55},
        {"ease-in-out quarter", AnimationOption::CurveEaseInOut, 0.25, 5 + 100 * 0.129162},
        {"ease-in-out half", AnimationOption::CurveEaseInOut, 0.5, 55},
        {"ease-in-out three quarters", AnimationOption::CurveEaseInOut, 0.75, 5 + 100 * (1 - 0.129162)},
        {"at the end", AnimationOption::CurveLinear, 1.0, 105},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
        // The cases share one clock, which the previous case has moved on by 2 s, so sample times
        // count from here and not from 0.
        double start = now();
        View::animate(1, 0, c.options, [&] { v->setCenter({105, 5}); });
        EXPECT_EQ(v->center(), (Point{105, 5}));
        EXPECT_NEAR(v->presentationAt(start + c.at).center.x, c.expectedX, 1e-4);
        runUntil(start + 2);
    }
}

// The new frame has the same size, so it gives a record for the centre alone, from (5, 5) to (25,
// 5). Together with one alpha change that makes two records, in the order of the calls.
TEST_F(UiAnimationTest, RecordsSayWhatMovedHowLongAndHow) {
    View::animate(0.6, 0.1, AnimationOption::CurveLinear, [&] {
        view->setFrame({20, 0, 10, 10});
        view->setAlpha(0.5);
        view->setAlpha(0.5); // unchanged: no second record
    });
    const auto& records = view->animationRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].property, AnimatedProperty::Center);
    EXPECT_EQ(std::get<Point>(records[0].from), (Point{5, 5}));
    EXPECT_EQ(std::get<Point>(records[0].to), (Point{25, 5}));
    EXPECT_EQ(records[0].duration, 0.6);
    EXPECT_EQ(records[0].delay, 0.1);
    EXPECT_EQ(records[0].curve, AnimationCurve::Linear);
    EXPECT_EQ(records[1].property, AnimatedProperty::Alpha);
    // During the delay the old value shows.
    EXPECT_EQ(view->presentationAt(0.05).center, (Point{5, 5}));
    // Of the 0.4 s, 0.1 is delay and 0.3 is half of the duration, so x is half way from 5 to 25.
    EXPECT_NEAR(view->presentationAt(0.4).center.x, 15, 1e-9);
    EXPECT_TRUE(view->hasRunningAnimations());
    // Delay and duration end at 0.7. The records are then dropped, while the history keeps both
    // for later inspection.
    runUntil(0.7);
    EXPECT_TRUE(view->animationRecords().empty());
    EXPECT_EQ(view->animationHistory().size(), 2u);
    EXPECT_EQ(view->presentation().center, (Point{25, 5}));
}

// The completion must not run inside animate nor before the end. The time is noted within the
// callback, so 0.3 shows that it ran on time and not when the loop reached 0.5.
TEST_F(UiAnimationTest, CompletionRunsOnTheMainQueueAtTheEnd) {
    std::vector<std::pair<double, bool>> calls;
    View::animate(
        0.3, 0, 0, [&] { view->setAlpha(0); },
        [&](bool f) {
            calls.push_back({now(), f});
        });
    EXPECT_TRUE(calls.empty());
    runUntil(0.29);
    EXPECT_TRUE(calls.empty());
    runUntil(0.5);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_DOUBLE_EQ(calls[0].first, 0.3);
    EXPECT_TRUE(calls[0].second);

    // Nothing animatable changed, or no duration: next turn, not at once.
    calls.clear();
    // The block changes nothing, so there is nothing to wait 5 s for.
    View::animate(
        5, 0, 0, [] {},
        [&](bool f) {
            calls.push_back({now(), f});
        });
    // Without a duration the alpha is simply set and leaves no record.
    View::animate(
        0, 0, 0, [&] { view->setAlpha(1); },
        [&](bool f) {
            calls.push_back({now(), f});
        });
    EXPECT_TRUE(view->animationRecords().empty());
    EXPECT_EQ(view->alpha(), 1);
    EXPECT_TRUE(calls.empty());
    base::RunLoop::main().runUntilIdle();
    // Running the loop until idle is enough for both completions, which shows that the first one
    // didn't wait for its 5 s.
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(UiAnimationTest, NestedBlocksInheritDurationAndCurveUnlessOverridden) {
    auto other = std::make_shared<View>(Rect{0, 0, 10, 10});
    auto third = std::make_shared<View>(Rect{0, 0, 10, 10});
    View::animate(0.6, 0, AnimationOption::CurveLinear, [&] {
        View::animate(0.3, 0.1, AnimationOption::CurveEaseIn, [&] { view->setAlpha(0.2); });
        View::animate(0.3, 0,
                      AnimationOption::OverrideInheritedDuration | AnimationOption::OverrideInheritedCurve |
                          AnimationOption::CurveEaseIn,
                      [&] { other->setAlpha(0.2); });
        View::performWithoutAnimation([&] { third->setAlpha(0.2); });
    });
    ASSERT_EQ(view->animationRecords().size(), 1u);
    EXPECT_EQ(view->animationRecords()[0].duration, 0.6);
    EXPECT_EQ(view->animationRecords()[0].curve, AnimationCurve::Linear);
    EXPECT_EQ(view->animationRecords()[0].delay, 0.1);
    ASSERT_EQ(other->animationRecords().size(), 1u);
    EXPECT_EQ(other->animationRecords()[0].duration, 0.3);
    EXPECT_EQ(other->animationRecords()[0].curve, AnimationCurve::EaseIn);
    EXPECT_TRUE(third->animationRecords().empty());
    EXPECT_EQ(third->presentation().alpha, 0.2);
}

// Animations of one property add up. Each contributes what is left of its own move: at 0.5 the
// first lacks 50 and the second its full 100, so x is 205 - 50 - 100 = 55, just where it was
// before the second began.
TEST_F(UiAnimationTest, ReanimatingARunningPropertyAddsWithoutAJump) {
    std::vector<bool> finished;
    View::animate(
        1, 0, AnimationOption::CurveLinear,
        [&] {
            view->setCenter({105, 5});
        },
        [&](bool f) { finished.push_back(f); });
    runUntil(0.5);
    double before = view->presentation().center.x;
    View::animate(
        1, 0, AnimationOption::CurveLinear,
        [&] {
            view->setCenter({205, 5});
        },
        [&](bool f) { finished.push_back(f); });
    EXPECT_NEAR(view->presentation().center.x, before, 1e-9);
    // Both records stay, because the second animation joins the first and doesn't replace it.
    EXPECT_EQ(view->animationRecords().size(), 2u);
    // At 1.0 the first is done; the second is half way from 105 to 205.
    EXPECT_NEAR(view->presentationAt(1.0).center.x, 155, 1e-9);
    runUntil(1.5);
    EXPECT_EQ(view->presentation().center.x, 205);
    // The first runs to its own end at 1.0, so it too reports that it finished.
    EXPECT_EQ(finished, (std::vector<bool>{true, true}));
}

TEST_F(UiAnimationTest, BackgroundColourFromClearFadesInItsOwnHue) {
    View::animate(1, 0, AnimationOption::CurveLinear,
                  [&] { view->setBackgroundColor(gfx::Color::rgba(1, 0, 0, 1)); });
    // Mixing each channel from transparent black would give a red of 0.5 here. Red must be 1 from
    // the start, with alpha alone fading in.
    auto mid = view->presentationAt(0.5).backgroundColor;
    ASSERT_TRUE(mid.has_value());
    EXPECT_NEAR(mid->red, 1, 1e-9);
    EXPECT_NEAR(mid->alpha, 0.5, 1e-9);
}

TEST_F(UiAnimationTest, CrossDissolveKeepsTheOldLookAndFadesIt) {
    // No view has this alpha, so a 1 later on proves that the provider was asked.
    double alphaSeenBySnapshot = -1;
    std::vector<bool> finished;
    {
        // The provider is in force while this object lives, so the transition has to start within
        // the scope. Returning no picture is allowed: the transition still runs and keeps its
        // timing.
        SnapshotProvider provider([&](const View& v) -> std::shared_ptr<const gfx::Image> {
            alphaSeenBySnapshot = v.alpha();
            return nullptr;
        });
        View::transition(
            view, 0.4, AnimationOption::TransitionCrossDissolve | AnimationOption::CurveLinear,
            [&] { view->setAlpha(0.5); }, [&](bool f) { finished.push_back(f); });
    }
    EXPECT_EQ(alphaSeenBySnapshot, 1); // pictured before the changes
    EXPECT_EQ(view->alpha(), 0.5);
    EXPECT_TRUE(view->animationRecords().empty()); // the change itself is not animated
    ASSERT_TRUE(view->currentTransition().has_value());
    // 0.1 of 0.4 s is a quarter of the way; past the end the progress stays at 1.
    EXPECT_NEAR(view->presentationAt(0.1).transitionProgress, 0.25, 1e-9);
    EXPECT_EQ(view->presentationAt(0.5).transitionProgress, 1);
    runUntil(0.4);
    EXPECT_FALSE(view->currentTransition().has_value());
    EXPECT_EQ(finished, (std::vector<bool>{true}));

    // A transition replaced before its end reports it did not finish.
    View::transition(view, 1, AnimationOption::TransitionCrossDissolve, {},
                     [&](bool f) { finished.push_back(f); });
    // Starts while the previous transition is still running and takes its place, so the first
    // callback gets false and this one, left to end, gets true.
    View::transition(view, 1, AnimationOption::TransitionCrossDissolve, {},
                     [&](bool f) { finished.push_back(f); });
    runUntil(2);
    EXPECT_EQ(finished, (std::vector<bool>{true, false, true}));
}

// Providers nest: the newest one alive is asked, and when it goes the one before it takes over
// again.
TEST_F(UiAnimationTest, TheLatestSnapshotProviderAliveTakesTheTransitionsPicture) {
    // A picture of one pixel whose first byte carries the number, so that the snapshot tells which
    // provider made it.
    auto pictureNamed = [](int name) { return gfx::Image::create(1, 1, {uint8_t(name), 0, 0, 255}, 1); };
    auto firstPixel = [&]() -> int {
        // A transition takes its picture when it starts, so each call begins a new one to ask
        // again. A missing snapshot is reported as -1.
        View::transition(view, 0.4, AnimationOption::TransitionCrossDissolve, [] {});
        const auto& snapshot = view->currentTransition()->snapshot;
        return snapshot ? snapshot->pixels()[0] : -1;
    };
    std::vector<int> seen;
    auto outer = std::make_unique<SnapshotProvider>([&](const View&) { return pictureNamed(1); });
    seen.push_back(firstPixel());
    {
        SnapshotProvider inner([&](const View&) { return pictureNamed(2); });
        seen.push_back(firstPixel());
    }
    seen.push_back(firstPixel());
    // Destroyed by hand, since the outer provider has to go while the test is still running.
    outer.reset();
    seen.push_back(firstPixel()); // none alive: nothing is asked of a provider that is gone
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, -1}));
}

// With autoreverse the second of duration covers one way, so the whole takes 2 s: alpha is 0.5 at
// 0.5 going down and again at 1.5 coming back.
TEST_F(UiAnimationTest, RepeatAndAutoreverseOptions) {
    View::animate(1, 0, AnimationOption::CurveLinear | AnimationOption::Autoreverse,
                  [&] { view->setAlpha(0); });
    EXPECT_NEAR(view->presentationAt(0.5).alpha, 0.5, 1e-9);
    EXPECT_NEAR(view->presentationAt(1.5).alpha, 0.5, 1e-9);
    // Just before the end alpha is nearly back at 1; at 2 the animation is over and the model's 0
    // shows, so the value jumps.
    EXPECT_NEAR(view->presentationAt(1.999).alpha, 0.999, 1e-9);
    EXPECT_EQ(view->presentationAt(2).alpha, 0); // ends on the model value
    auto spinner = std::make_shared<View>(Rect{0, 0, 10, 10});
    View::animate(1, 0, AnimationOption::CurveLinear | AnimationOption::Repeat,
                  [&] { spinner->setAlpha(0); });
    // A hundred whole cycles leave 0.25 of the next one, so alpha has gone from 1 to 0.75.
    EXPECT_NEAR(spinner->presentationAt(100.25).alpha, 0.75, 1e-9);
    spinner.reset(); // a forever animation must not outlive its view
}

// Three and a half cycles of 2 s last 7 s and stop half way through the fourth, so the progress at
// the end is 0.5 and not 0 or 1. At 5 s two cycles are over and 1 s of the third has passed, again
// 0.5.
TEST(UiMediaTiming, FractionalRepeatsEndMidCycle) {
    MediaTiming t{2, 3.5, false, AnimationCurve::Linear};
    EXPECT_EQ(t.activeDuration(), 7);
    EXPECT_NEAR(t.progressAt(7), 0.5, 1e-12);
    EXPECT_NEAR(t.progressAt(5), 0.5, 1e-12);
    // Autoreverse doubles a cycle: 0.05 * 2 * 16 = 1.6.
    MediaTiming r{0.05, 16, true, AnimationCurve::Linear};
    EXPECT_NEAR(r.activeDuration(), 1.6, 1e-12);
}

// Has no view of its own; the tests make one to suit their sizes.
class UiLayerAnimationTest : public ui::testing::VirtualTimeTest {};

// An explicit animation changes the presented position and not the model, so the view shows its
// old place again once the animation has gone.
TEST_F(UiLayerAnimationTest, AutoreversingPositionRepeatedSixteenTimes) {
    auto view = std::make_shared<View>(Rect{0, 0, 20, 20}); // center (10, 10)
    auto dance = BasicAnimation::animationWithKeyPath("position");
    dance->setFromValue(Point{10, 10});
    dance->setToValue(Point{10, 0});
    dance->setDuration(0.05);
    dance->setAutoreverses(true);
    dance->setRepeatCount(16);
    std::vector<std::pair<double, bool>> stops;
    dance->setDidStop([&](bool f) { stops.push_back({now(), f}); });
    view->layer().addAnimation(dance, "position");
    // Changed after adding on purpose: were the object shared with the layer, the samples and the
    // end at 1.6 would shift.
    dance->setDuration(10); // the layer keeps its own copy

    struct Sample {
        double t, y;
    };
    // One way and back takes 0.1 s. At 0.825 eight cycles are over and 0.025 is half of the way
    // up, so y is 5; at 1.55 fifteen are over and 0.05 is the turning point, so y is 0.
    const Sample samples[] = {{0.0, 10}, {0.025, 5}, {0.05, 0}, {0.075, 5}, {0.1, 10}, {0.825, 5}, {1.55, 0}};
    for (const auto& s : samples)
        EXPECT_NEAR(view->presentationAt(s.t).center.y, s.y, 1e-9) << s.t;
    EXPECT_EQ(view->center(), (Point{10, 10}));

    // The animation is still listed just short of its end at 1.6, and is removed by itself once
    // that time is reached and the loop has run.
    runUntil(1.59);
    EXPECT_NE(view->layer().animationForKey("position"), nullptr);
    runUntil(1.6);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(view->layer().animationForKey("position"), nullptr);
    EXPECT_TRUE(view->layer().animationKeys().empty());
    EXPECT_EQ(view->presentation().center, (Point{10, 10}));
    EXPECT_EQ(view->center(), (Point{10, 10}));
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_NEAR(stops[0].first, 1.6, 1e-9);
    EXPECT_TRUE(stops[0].second);
}

// An end that isn't given is filled in from the model, here (10, 10), whether it is the start or
// the target.
TEST_F(UiLayerAnimationTest, SameKeyReplacesAndMissingEndsTakeTheModel) {
    auto view = std::make_shared<View>(Rect{0, 0, 20, 20});
    std::vector<bool> stops;
    auto first = BasicAnimation::animationWithKeyPath("position");
    first->setToValue(Point{100, 10});
    first->setDuration(1);
    first->setDidStop([&](bool f) { stops.push_back(f); });
    view->layer().addAnimation(first, "move");
    // Half of the way from 10 to 100 is 55.
    EXPECT_NEAR(view->presentationAt(0.5).center.x, 55, 1e-9); // from the model (10, 10)

    auto second = BasicAnimation::animationWithKeyPath("position");
    second->setFromValue(Point{0, 0});
    second->setDidStop([&](bool f) { stops.push_back(f); });
    view->layer().addAnimation(second, "move"); // no duration: 0.25 s, towards the model
    EXPECT_EQ(view->layer().animationKeys(), (std::vector<std::string>{"move"}));
    EXPECT_EQ(view->layer().animationForKey("move")->duration(), 0.25);
    // Half of the default 0.25 s, from 0 towards the model's 10, gives 5. Nothing of the first
    // animation is mixed in, so the same key replaces where block animations add up.
    EXPECT_NEAR(view->presentationAt(0.125).center.x, 5, 1e-9);
    runUntil(1);
    // The replaced animation reports false first, and the second reports true at its end.
    EXPECT_EQ(stops, (std::vector<bool>{false, true}));

    // An unknown key path isn't added at all. The list was empty already, as the second animation
    // ended before 1.
    view->layer().addAnimation(BasicAnimation::animationWithKeyPath("bogus"), "x");
    EXPECT_TRUE(view->layer().animationKeys().empty());
}

// The layer's corner radius is animated by view blocks just as the view's own properties are. Set
// outside a block, 16 applies at once; inside, the model reads 0 while half of the 0.6 s presents
// 8.
TEST_F(UiLayerAnimationTest, CornerRadiusAnimatesInBlocks) {
    auto view = std::make_shared<View>(Rect{0, 0, 20, 20});
    view->layer().setCornerRadius(16);
    View::animate(0.6, 0, AnimationOption::CurveLinear, [&] { view->layer().setCornerRadius(0); });
    EXPECT_EQ(view->layer().cornerRadius(), 0);
    EXPECT_NEAR(view->presentationAt(0.3).cornerRadius, 8, 1e-9);
}

} // namespace
