/*
 * Drives the controller's hosting of another app's live screen inside the player's container,
 * against a booted shell with real app, scene and host-manager objects. A test names the
 * now-playing app, sends a press to showOrHideApp, lets queued work finish and then compares three
 * things: the controller's flags, the app's background state and the host view's geometry. A press
 * toggles, so the first one shows a running app and the next puts it away. The shell is shared by
 * all the tests and booted once, while the controller and container are made anew for each.
 */
#include "PlayerFixture.h"

#include "platform/frontboard/FBScene.h"
#include "platform/frontboard/FBSceneHostManager.h"
#include "platform/frontboard/FBSceneHostWrapperView.h"
#include "platform/springboard/SBApplication.h"
#include "platform/springboard/SBApplicationController.h"
#include "platform/springboard/Shell.h"
#include "platform/ui/AnimationRecord.h"

namespace {

using State = ui::GestureRecognizerState;

// A recogniser whose state a test walks by hand.
class SteppedRecognizer : public ui::GestureRecognizer {
  public:
    // Makes the state settable from outside, so that showOrHideApp can be called with a chosen
    // state and no touches.
    void step(State state) { setState(state); }
};

class HostedAppTest : public PlayerFixture {
  protected:
    std::shared_ptr<TLViewController> controller;

    void SetUp() override {
        PlayerFixture::SetUp();
        auto& shell = springboard::Shell::shared();
        // The shell lives as long as the process, so later tests find it booted and skip this.
        // Tweaks stay unloaded, which leaves the controller made below as the one under test.
        if (!shell.isBooted())
            shell.boot({.loadTweaks = false});
        base::RunLoop::main().runUntilIdle();
        controller = makeController({{"addToHomescreen", true}});
        base::RunLoop::main().runUntilIdle();
        ASSERT_NE(containerView, nullptr);
    }

    void TearDown() override {
        // The shell keeps its front app between tests, so it is sent home before the player's
        // state is torn down.
        springboard::Shell::shared().pressHome();
        controller.reset();
        PlayerFixture::TearDown();
    }

    static std::shared_ptr<SBApplication> app(const char* bundleID) {
        return springboard::Shell::shared().applicationController()->applicationWithBundleIdentifier(
            bundleID);
    }

    // The app runs in the background and is the one the player hosts.
    std::shared_ptr<SBApplication> playing(const char* bundleID) {
        // Launching comes before the app is named, because a press on a stopped app opens it full
        // screen instead of hosting it.
        auto a = app(bundleID);
        a->launch();
        controller->setNowPlayingApp(a);
        return a;
    }

    // Each press uses a fresh recogniser that goes straight to Began, the one state the controller
    // acts on. Settling afterwards means callers see the finished result, not the start of an
    // animation.
    void press() {
        SteppedRecognizer recognizer;
        recognizer.step(State::Began);
        controller->showOrHideApp(recognizer);
        settle();
    }

    static void settle() {
        // The queue is drained before the main loop runs, so that whatever the background work
        // posts to the main loop is carried out in the same call.
        base::GlobalQueue::drain();
        base::RunLoop::main().runUntilIdle();
    }

    // Hosting is tracked per requester; this name has to match the one the controller uses, or the
    // answer would be false even while the app is shown.
    bool hosting(const std::shared_ptr<SBApplication>& a) const {
        return a->mainScene()->hostManager()->isHostingForRequester("com.vantor.tunelet");
    }
};

TEST_F(HostedAppTest, PressOpensAStoppedAppThenShowsItsLiveSceneBehindTheGrabber) {
    auto notes = app("com.apple.mobilenotes");
    ASSERT_FALSE(notes->isRunning());
    controller->setNowPlayingApp(notes);

    // The app is not running, so this press brings it to the front through the shell and creates
    // no host view. Once it is in the background, the same press hosts it.
    press();
    EXPECT_TRUE(notes->isRunning());
    EXPECT_FALSE(notes->isBackgrounded());
    EXPECT_EQ(springboard::Shell::shared().state().frontApp, "com.apple.mobilenotes");
    EXPECT_FALSE(controller->isDisplayingApp());
    EXPECT_FALSE(controller->isGrabber());
    EXPECT_EQ(controller->hostView(), nullptr);

    springboard::Shell::shared().pressHome();
    settle();
    ASSERT_TRUE(notes->isBackgrounded());
    press();
    EXPECT_TRUE(controller->isDisplayingApp());
    EXPECT_TRUE(controller->isGrabber());
    EXPECT_FALSE(notes->isBackgrounded());
    EXPECT_TRUE(hosting(notes));

    auto host = controller->hostView();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host, notes->mainScene()->hostManager()->hostViewForRequester("com.vantor.tunelet", false));
    EXPECT_EQ(host->superview(), containerView);
    // The player stays above the hosted screen.
    EXPECT_EQ(containerView->subviews().back(), controller->tuneletView());
    EXPECT_EQ(host->layer().cornerRadius(), 18);
    EXPECT_TRUE(host->clipsToBounds());
    EXPECT_FALSE(host->backgroundColor().has_value());
    EXPECT_FALSE(host->isUserInteractionEnabled());
    // The shrinking is applied to the wrapper view itself; the container inside it stays unscaled.
    EXPECT_TRUE(host->hostContainerView()->transform().isIdentity());
}

TEST_F(HostedAppTest, OnlyTheBeganStateActs) {
    playing("com.apple.Maps");
    SteppedRecognizer recognizer;
    for (State state : {State::Possible, State::Began, State::Changed, State::Changed, State::Ended}) {
        // A new recogniser is already in Possible, so there is nothing to step. Checking after
        // each state matters: if Changed acted too, the second Changed would undo the first and a
        // single check at the end could miss it.
        if (state != State::Possible)
            recognizer.step(state);
        controller->showOrHideApp(recognizer);
        settle();
        EXPECT_EQ(controller->isDisplayingApp(), state != State::Possible) << int(state);
    }
}

TEST_F(HostedAppTest, ScaleIsTheContainersHeightOverTheHostsTimesPointNineInSinglePrecision) {
    playing("com.apple.Maps");
    press();
    auto host = controller->hostView();
    ASSERT_NE(host, nullptr);
    // The middle case gives 736 / 812 × 0.9 ≈ 0.8158. The expected values are floats widened to
    // double, because the comparison is exact and 0.9f is not the same number as 0.9.
    struct Case {
        double container, hostHeight;
        float scale;
    } cases[] = {{812, 812, 0.9f}, {736, 812, float(736.0 / 812.0 * 0.9)}, {667, 667, 0.9f}};
    for (const auto& c : cases) {
        containerView->setFrame({0, 0, 375, c.container});
        // The host already carries a scale, which would distort its frame, so the unscaled size is
        // set through bounds.
        host->setBounds({0, 0, 375, c.hostHeight});
        controller->layoutAppView();
        gfx::AffineTransform t = host->transform();
        EXPECT_EQ(t.a, double(c.scale)) << c.container << "/" << c.hostHeight;
        EXPECT_EQ(t.d, double(c.scale));
        EXPECT_EQ(t.b, 0);
        EXPECT_EQ(host->center(), (gfx::Point{187.5, c.container / 2}));
    }
    EXPECT_NEAR(float(736.0 / 812.0 * 0.9), 0.8158, 1e-4);
}

TEST_F(HostedAppTest, EveryLayoutPassFollowsTheContainer) {
    playing("com.apple.Maps");
    press();
    auto host = controller->hostView();
    ASSERT_NE(host, nullptr);
    // The page turns to landscape: the container follows it, and the hosted view the container.
    homeScreen->setFrame({0, 20, 667, 355});
    controller->viewWillLayoutSubviews();
    ASSERT_EQ(containerView->bounds().size, (gfx::Size{667, 375}));
    // The container is now 375 high, the page's 355 plus the 20 above it, while the host keeps its
    // height of 667: 375 / 667 × 0.9 ≈ 0.506.
    EXPECT_EQ(host->transform().a, double(float(375.0 / 667.0 * 0.9)));
    EXPECT_EQ(host->center(), (gfx::Point{333.5, 187.5}));
}

TEST_F(HostedAppTest, PuttingAwayEndsHostingAndBackgroundsUnlessTheAppFillsTheScreen) {
    // The two flags are independent. An app that was in front before the press stays in the
    // foreground afterwards, and wantsGrabber alone decides whether the player remains a grabber.
    struct Case {
        bool inFront, wantsGrabber;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "in front " << c.inFront << ", wants grabber " << c.wantsGrabber);
        auto maps = playing("com.apple.Maps");
        controller->setWantsGrabber(c.wantsGrabber);
        if (c.inFront)
            springboard::Shell::shared().launch("com.apple.Maps");
        else
            springboard::Shell::shared().pressHome();
        settle();
        press();
        ASSERT_TRUE(controller->isDisplayingApp());

        controller->toggleApp();
        // Hosting ends at once; the view shrinks back over 0.6 s on a linear curve.
        EXPECT_FALSE(hosting(maps));
        bool animated = false;
        for (const auto& r : controller->hostView()->animationRecords())
            animated |= r.property == ui::AnimatedProperty::Transform && r.duration == 0.6 &&
                        r.curve == ui::AnimationCurve::Linear;
        EXPECT_TRUE(animated);
        settle();
        EXPECT_FALSE(controller->isDisplayingApp());
        EXPECT_EQ(maps->isBackgrounded(), !c.inFront);
        EXPECT_EQ(controller->isGrabber(), c.wantsGrabber);
        auto host = controller->hostView();
        // Put away, but left in the container until the next rebuild.
        EXPECT_EQ(host->superview(), containerView);
        EXPECT_TRUE(host->transform().isIdentity());
        EXPECT_EQ(host->layer().cornerRadius(), 0);
        EXPECT_FALSE(host->clipsToBounds());
    }
}

TEST_F(HostedAppTest, TheHostedScreenIsLiveUntilPutAway) {
    auto maps = playing("com.apple.Maps");
    press();
    ASSERT_TRUE(controller->isDisplayingApp());
    uint64_t before = maps->screenUpdates();
    base::RunLoop::main().runFor(3.0);
    // Three seconds of virtual time must bring at least one screen update per second.
    EXPECT_GE(maps->screenUpdates(), before + 3);
    EXPECT_TRUE(controller->hostView()->hostContainerView()->isHosting());

    press();
    // The count is read after the press has settled, so a late update from putting the app away is
    // not taken for a live one.
    uint64_t stopped = maps->screenUpdates();
    base::RunLoop::main().runFor(3.0);
    EXPECT_EQ(maps->screenUpdates(), stopped);
    EXPECT_FALSE(controller->hostView()->hostContainerView()->isHosting());
}

TEST_F(HostedAppTest, ANewNowPlayingAppWhileShownIsTheOneBackgroundedOnPuttingAway) {
    auto maps = playing("com.apple.Maps");
    press();
    ASSERT_TRUE(hosting(maps));

    auto weather = app("com.apple.weather");
    weather->launch();
    // Weather is brought to the foreground so that the change to the background can be seen at the
    // end.
    weather->setBackgrounded(false);
    controller->setNowPlayingApp(weather);
    press();
    // Hosting ends where it was on; the background state goes to the new app.
    EXPECT_FALSE(hosting(maps));
    EXPECT_FALSE(maps->isBackgrounded());
    EXPECT_TRUE(weather->isBackgrounded());
    EXPECT_FALSE(controller->isDisplayingApp());
}

TEST_F(HostedAppTest, ARebuildWhileShownShowsItAgainInTheNewContainer) {
    auto maps = playing("com.apple.Maps");
    press();
    // Holding the old container keeps its address in use, so the later inequality cannot be upset
    // by a new view allocated in the same place.
    auto oldContainer = containerView;
    controller->reloadTuneletViews();
    settle();
    // The app is handed over again after the rebuild; the checks below describe the state after
    // this call, not after the reload alone.
    controller->setNowPlayingApp(maps);
    ASSERT_NE(containerView, oldContainer);
    EXPECT_TRUE(controller->isDisplayingApp());
    EXPECT_TRUE(controller->isGrabber());
    EXPECT_TRUE(hosting(maps));
    auto host = controller->hostView();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->superview(), containerView);
    EXPECT_EQ(containerView->subviews().back(), controller->tuneletView());
    EXPECT_EQ(host->layer().cornerRadius(), 18);
}

} // namespace
