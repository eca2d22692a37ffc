/*
 * Tests the player from touches down to stored settings. The first group shows the player
 * system-wide, feeds scripted fingers through a dispatcher into its window and runs the virtual
 * clock until gestures, animations and saving are done; it then checks the views, the process-wide
 * refs and scale, and the settings read back. Delegate answers, song updates and the dance are
 * checked by direct calls. The second group builds a controller without touches and looks at its
 * first state and at a reload.
 */
#include "PlayerFixture.h"

#include "controls/QVForceTouchGestureRecognizer.h"
#include "controls/QVVolumeSlider.h"
#include "platform/graphics/PointText.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Label.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchSequences.h"
#include "player/PIUIImageView.h"

#include <cmath>

namespace {

// The player shown system-wide, so that its window (the full 375 × 667 screen)
// is the container's parent and real touches reach it.
class PlayerViewsTest : public PlayerFixture {
  protected:
    std::shared_ptr<TLViewController> controller;
    std::unique_ptr<ui::TouchDispatcher> dispatcher;
    std::unique_ptr<ui::TouchSequencePlayer> fingers;

    // The base set-up comes first because makeController needs its device root and home screen.
    // The controller is then shown and left to settle before its window is taken for the
    // dispatcher.
    void SetUp() override {
        PlayerFixture::SetUp();
        controller = makeController();
        controller->addToSystemWideAsGrabber(false);
        settle();
        auto window = std::static_pointer_cast<ui::Window>(controller->window());
        // The lambda holds the window strongly, which keeps it alive until the dispatcher is
        // reset.
        dispatcher = std::make_unique<ui::TouchDispatcher>([window] { return std::vector{window}; });
        fingers = std::make_unique<ui::TouchSequencePlayer>(
            [this](const ui::RawTouchEvent& e) { dispatcher->dispatch(e); });
    }
    // The finger player calls into the dispatcher, so it goes first. All of it goes before the
    // base class resets the process state and removes the device root.
    void TearDown() override {
        fingers.reset();
        dispatcher.reset();
        controller.reset();
        PlayerFixture::TearDown();
    }
    static void settle(double seconds = 1) { base::RunLoop::main().runFor(seconds); }
    // Runs the touches to their end and a moment beyond.
    void play(const ui::TouchSequence& sequence, double seconds = 1) {
        // The touches arrive as the clock runs, so seconds has to exceed the sequence's length; a
        // drag of 6 is given 7.
        fingers->play(sequence);
        settle(seconds);
    }
    gfx::Rect playerFrame() const { return controller->tuneletView()->frame(); }
    gfx::Point playerCentre() const { return controller->tuneletView()->center(); }
    // Opens a new store, so the answer comes from what was saved and not from a store object the
    // controller holds. A missing key gives a default Value.
    static base::Value storedSetting(const std::string& key) {
        auto fresh = base::UserDefaults::initWithSuiteName(TLViewController::kDomain);
        return fresh->objectForKey(key).value_or(base::Value());
    }
};

TEST_F(PlayerViewsTest, SliderIsDrawnAboveTheArtworkAndStillTakesTouches) {
    auto slider = controller->volumeSlider();
    EXPECT_GT(slider->layer().zPosition(), controller->musicCoverView()->layer().zPosition());
    const auto& player = controller->tuneletView();
    gfx::Point onSlider = slider->convertPointToView({73.5, 17.5}, player.get());
    EXPECT_EQ(player->hitTest(onSlider, nullptr), std::static_pointer_cast<ui::View>(slider));
    EXPECT_EQ(player->hitTest({87.5, 60}, nullptr), player) << "the artwork takes no touches";
}

TEST_F(PlayerViewsTest, RecognisersAndWhoWaitsForWhom) {
    std::vector<std::string> names;
    for (const auto& r : controller->tuneletView()->gestureRecognizers())
        names.push_back(r->name());
    EXPECT_EQ(names,
              (std::vector<std::string>{"force touch", "double tap", "single tap", "pan", "up swipe",
                                        "right swipe", "left swipe", "down swipe", "pinch", "long press"}));
    // The index is a position in the list of names checked above, so a change of that order
    // changes its meaning: 2 is the single tap, 3 the pan, 4 the up swipe, 5 the right swipe and 9
    // the long press.
    auto waitsFor = [&](size_t index) {
        std::vector<std::string> out;
        for (const auto& r : controller->tuneletView()->gestureRecognizers()[index]->requiredToFail())
            out.push_back(r->name());
        return out;
    };
    EXPECT_EQ(waitsFor(3), (std::vector<std::string>{"force touch", "right swipe", "left swipe", "up swipe",
                                                     "down swipe"}));
    EXPECT_EQ(waitsFor(2), (std::vector<std::string>{"long press", "double tap"}));
    EXPECT_EQ(waitsFor(4), (std::vector<std::string>{"pinch", "QVTouchDownRecogniser"}));
    EXPECT_EQ(waitsFor(5), (std::vector<std::string>{"pinch"}));
    EXPECT_EQ(waitsFor(9), (std::vector<std::string>{"pan"}));
}

// A ref is the share of the free room that lies before the player. The 375 × 667 container leaves
// 200 × 492 beside a 175-point player, so 0.5 puts the origin at (100, 246) and the centre at
// (187.5, 333.5), rounded to (188, 334). A ref of 1 gives (287.5, 579.5) and so (288, 580). The
// grabber has 0.3 of the size, 52.5, and in the middle its centre is the same.
TEST_F(PlayerViewsTest, PlacementInTheContainer) {
    struct Case {
        bool grabber;
        gfx::Point ref;
        gfx::Point centre;
        double size;
    };
    const Case cases[] = {
        {false, {0.5, 0.5}, {188, 334}, 175},
        {false, {0, 0}, {88, 88}, 175},
        {false, {1, 1}, {288, 580}, 175},
        {true, {0.5, 0.5}, {188, 334}, 52.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.ref));
        controller->setIsGrabber(c.grabber);
        (c.grabber ? grabberCenterRef : tuneletCenterRef) = c.ref;
        controller->layoutTunelet();
        EXPECT_EQ(playerCentre(), c.centre);
        EXPECT_NEAR(playerFrame().size.width, c.size, 1e-5);
    }
}

// The first drag asks for 300 to the left where there is room for about 100, so x stops at the
// edge with a ref of 0. The second asks for 600 down and stops with the bottom at 667.
TEST_F(PlayerViewsTest, DragPastTheEdgesStaysFlushAndIsStoredAfterTheLift) {
    gfx::Point start = playerCentre();
    play(ui::TouchSequence::drag({start, {start.x - 300, start.y - 40}}, 6), 7);
    EXPECT_DOUBLE_EQ(playerFrame().origin.x, 0);
    EXPECT_NEAR(playerCentre().y, start.y - 40, 1) << "the other axis follows the finger";
    EXPECT_DOUBLE_EQ(tuneletCenterRef.x, 0);
    EXPECT_EQ(storedSetting("tuneletCenterRef"), base::Value(NSStringFromCGPoint(tuneletCenterRef)));

    start = playerCentre();
    play(ui::TouchSequence::drag({start, {start.x + 50, start.y + 600}}, 12), 13);
    EXPECT_DOUBLE_EQ(playerFrame().origin.y + playerFrame().size.height, 667);
    EXPECT_EQ(storedSetting("tuneletCenterRef"), base::Value(NSStringFromCGPoint(tuneletCenterRef)));
}

// Each shape has its own ref, so dragging the grabber changes grabberCenterRef alone, and the
// second double tap brings the full player back to the middle.
TEST_F(PlayerViewsTest, GrabberDragLeavesTheFullPlayersPlaceAlone) {
    play(ui::TouchSequence::doubleTap(playerCentre()));
    ASSERT_TRUE(controller->isGrabber());
    gfx::Point start = playerCentre();
    play(ui::TouchSequence::drag({start, {start.x + 60, start.y + 80}}, 2), 3);
    EXPECT_EQ(tuneletCenterRef, (gfx::Point{0.5, 0.5}));
    EXPECT_NE(grabberCenterRef, (gfx::Point{0.5, 0.5}));
    play(ui::TouchSequence::doubleTap(playerCentre()));
    EXPECT_FALSE(controller->isGrabber());
    EXPECT_EQ(playerCentre(), (gfx::Point{188, 334}));
}

TEST_F(PlayerViewsTest, ZeroFreeRoomStoresZeroOnThatAxis) {
    // A container exactly as wide as the player: no room to move sideways.
    containerView->setFrame({0, 0, 175, 667});
    controller->layoutTunelet();
    gfx::Point start = playerCentre();
    play(ui::TouchSequence::drag({start, {start.x + 30, start.y + 60}}, 2), 3);
    // Player and container are both 175 wide, so there is no room to take a share of, and dividing
    // by it would give no finite number. The other axis moves by about 60 of 492, from 0.5 to
    // roughly 0.62.
    EXPECT_EQ(tuneletCenterRef.x, 0);
    EXPECT_TRUE(std::isfinite(tuneletCenterRef.y));
    EXPECT_GT(tuneletCenterRef.y, 0.5);
}

// The spans ask for 5 times and a quarter of the scale, well outside the limits of 1.25 and 0.75.
// The second pinch starts from the first one's result and still has to reach the lower limit.
TEST_F(PlayerViewsTest, PinchStaysWithinBoundsAndStoresTheScaleShown) {
    const struct {
        double endSpan;
        float bound;
    } cases[] = {{400, 1.25f}, {20, 0.75f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        play(ui::TouchSequence::pinch(playerCentre(), 80, c.endSpan, 0.5));
        double shown = controller->tuneletView()->transform().a;
        EXPECT_NEAR(shown, c.bound, 1e-5);
        EXPECT_FLOAT_EQ(tuneletScale, float(shown)) << "the stored scale is the one on screen";
        auto stored = storedSetting("tuneletScale").asNumber();
        ASSERT_TRUE(stored);
        EXPECT_FLOAT_EQ(float(*stored), float(shown));
        controller->layoutTunelet();
        EXPECT_NEAR(controller->tuneletView()->transform().a, shown, 1e-6) << "no jump at the next layout";
    }
}

TEST_F(PlayerViewsTest, PinchMovesAPlayerOutsideBackInside) {
    tuneletCenterRef = {0, 0};
    controller->layoutTunelet();
    play(ui::TouchSequence::pinch(playerCentre(), 60, 120, 0.5));
    gfx::Rect frame = playerFrame();
    // Without real growth the edge checks below would prove nothing.
    EXPECT_GT(controller->tuneletView()->transform().a, 1);
    // At 1.25 the width is 218.75, which around a fixed centre of 88 would put the left edge near
    // -21. The slack allowed is 2.5 percent of the width, about 5.5.
    EXPECT_GE(frame.origin.x, -0.5 * frame.size.width * 0.05) << "pushed back to the edge at each event";
    EXPECT_GE(frame.origin.y, -0.5 * frame.size.height * 0.05);
}

// The player's recognisers run alongside any other but a firm press, and
// every recogniser that is not on the player or inside it waits for them.
TEST_F(PlayerViewsTest, DelegateAnswersShareTouchesAndPutThePlayerFirst) {
    ui::GestureRecognizer& pinch = *controller->twoFingerPinch();
    ui::GestureRecognizer& slider = *controller->volumeSlider()->sliderRecognizer();
    QVForceTouchGestureRecognizer force;
    auto onPage = std::make_shared<ui::PanGestureRecognizer>();
    homeScreen->addGestureRecognizer(onPage);
    auto onPlayer = std::make_shared<ui::PanGestureRecognizer>();
    controller->tuneletView()->addGestureRecognizer(onPlayer);
    // Has no view at all, which the last two cases rely on.
    ui::PanGestureRecognizer unattached;

    EXPECT_TRUE(
        controller->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(pinch, *onPage));
    // A firm press refuses in either role, so both orders are asked.
    EXPECT_FALSE(
        controller->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(force, pinch));
    EXPECT_FALSE(
        controller->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(pinch, force));

    struct Case {
        const char* name;
        ui::GestureRecognizer& recognizer;
        ui::GestureRecognizer& other;
        bool required;
    };
    // The answer is true when the other recogniser is outside the player, which includes having no
    // view. A first recogniser without a view makes nobody wait.
    const Case cases[] = {
        {"outside waits", pinch, *onPage, true},
        {"same view", pinch, *onPlayer, false},
        {"inside the player", pinch, slider, false},
        {"other without a view", pinch, unattached, true},
        {"own view without a parent", unattached, *onPage, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            controller->gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(c.recognizer, c.other),
            c.required)
            << c.name;
}

// The artwork opens to a quarter of its 170 points, 42.5, with its corner at (12, 12). A second
// swipe up changes nothing, and a swipe down takes the transform back to identity.
TEST_F(PlayerViewsTest, SwipesOpenAndClose) {
    const auto& cover = controller->musicCoverView();
    play(ui::TouchSequence::swipe(playerCentre(), ui::SwipeDirection::Up));
    EXPECT_TRUE(controller->playerWantsOpening());
    EXPECT_EQ(cover->frame(), (gfx::Rect{12, 12, 42.5, 42.5}));
    play(ui::TouchSequence::swipe(playerCentre(), ui::SwipeDirection::Up));
    EXPECT_EQ(cover->frame(), (gfx::Rect{12, 12, 42.5, 42.5})) << "stays open";
    play(ui::TouchSequence::swipe(playerCentre(), ui::SwipeDirection::Down));
    EXPECT_FALSE(controller->playerWantsOpening());
    EXPECT_TRUE(cover->transform().isIdentity());
}

TEST_F(PlayerViewsTest, OpeningWaitsOneTurnAndTakesPointTwoSeconds) {
    controller->setPlayerOpen(true);
    // The call itself leaves the artwork alone; the animation is added when the run loop next
    // turns.
    EXPECT_TRUE(controller->musicCoverView()->transform().isIdentity());
    base::RunLoop::main().runUntilIdle();
    const auto& records = controller->musicCoverView()->animationHistory();
    ASSERT_FALSE(records.empty());
    EXPECT_DOUBLE_EQ(records.back().duration, 0.2);
    EXPECT_EQ(records.back().curve, ui::AnimationCurve::Linear);
}

TEST_F(PlayerViewsTest, GrabberSwitchesSwipesPinchAndSliderOff) {
    play(ui::TouchSequence::doubleTap(playerCentre()));
    ASSERT_TRUE(controller->isGrabber());
    EXPECT_NEAR(playerFrame().size.width, 52.5, 1e-5);
    // The casts give the list one element type, as the recognisers are of different classes.
    for (auto r :
         {std::static_pointer_cast<ui::GestureRecognizer>(controller->upSwipe()),
          std::static_pointer_cast<ui::GestureRecognizer>(controller->twoFingerPinch()),
          std::static_pointer_cast<ui::GestureRecognizer>(controller->volumeSlider()->sliderRecognizer())})
        EXPECT_FALSE(r->isEnabled()) << r->name();
    play(ui::TouchSequence::swipe(playerCentre(), ui::SwipeDirection::Up));
    EXPECT_FALSE(controller->playerWantsOpening());
    play(ui::TouchSequence::doubleTap(playerCentre()));
    EXPECT_TRUE(controller->upSwipe()->isEnabled());
    EXPECT_TRUE(controller->volumeSlider()->sliderRecognizer()->isEnabled());
}

// The grabber shows the artwork closed, yet the open state is remembered and applied again when
// the full player returns.
TEST_F(PlayerViewsTest, DoubleTapOnAnOpenPlayerClosesItAndBringsItBackOpen) {
    play(ui::TouchSequence::swipe(playerCentre(), ui::SwipeDirection::Up));
    play(ui::TouchSequence::doubleTap(playerCentre()));
    EXPECT_TRUE(controller->isGrabber());
    EXPECT_TRUE(controller->musicCoverView()->transform().isIdentity());
    play(ui::TouchSequence::doubleTap(playerCentre()));
    EXPECT_FALSE(controller->isGrabber());
    EXPECT_EQ(controller->musicCoverView()->frame(), (gfx::Rect{12, 12, 42.5, 42.5}));
}

// The first colour goes to the background and to the borders of the player and the artwork. The
// second goes to the text, the progress bar, the slider's thumb and the background's own border.
TEST_F(PlayerViewsTest, SongUpdateColoursEveryTargetOneTurnLater) {
    controller->songUpdateWithName("Title", "Artist", nullptr, {gfx::Color::white(), gfx::Color::black()});
    EXPECT_NE(controller->songTitle()->text(), "Title");
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(controller->songTitle()->text(), "Title");
    EXPECT_EQ(controller->artistName()->text(), "Artist");
    const gfx::Color white = gfx::Color::white(), black = gfx::Color::black();
    EXPECT_EQ(controller->backgroundView()->backgroundColor(), white);
    EXPECT_EQ(controller->tuneletView()->layer().borderColor(), white);
    EXPECT_EQ(controller->musicCoverView()->layer().borderColor(), white);
    for (const auto& label : {std::static_pointer_cast<ui::Label>(controller->songTitle()),
                              std::static_pointer_cast<ui::Label>(controller->artistName()),
                              controller->currentPlaybackLabel(), controller->durationLabel()})
        EXPECT_EQ(label->textColor(), black);
    EXPECT_EQ(progressView->progressTintColor(), black);
    EXPECT_EQ(controller->backgroundView()->layer().borderColor(), black);
    EXPECT_EQ(controller->volumeSlider()->thumbColor(), black);
    ASSERT_TRUE(controller->musicCoverView()->currentTransition());
    EXPECT_DOUBLE_EQ(controller->musicCoverView()->currentTransition()->duration, 0.4);
}

// Unlike a song update, this needs no turn of the run loop.
TEST_F(PlayerViewsTest, TimeUpdateActsAtOnce) {
    controller->updateSongLength("3:16", "0:49", 0.25);
    EXPECT_EQ(controller->durationLabel()->text(), "3:16");
    EXPECT_EQ(controller->currentPlaybackLabel()->text(), "0:49");
    EXPECT_DOUBLE_EQ(progressView->progress(), 0.25);
}

// A different case, an added suffix and a leading space each keep the player still.
TEST_F(PlayerViewsTest, DancesOnlyForTheExactTitle) {
    for (const char* title : {"harlem shake", "Harlem Shake (Remix)", " Harlem Shake"}) {
        controller->danceForSong(title);
        EXPECT_FALSE(controller->tuneletView()->layer().animationForKey("position")) << title;
    }
    gfx::Point centre = playerCentre();
    controller->danceForSong("Harlem Shake");
    auto dance = controller->tuneletView()->layer().animationForKey("position");
    ASSERT_TRUE(dance);
    // The position swings 30 points to either side of the centre on both axes.
    EXPECT_EQ(std::get<gfx::Point>(*dance->fromValue()), (gfx::Point{centre.x - 30, centre.y - 30}));
    EXPECT_EQ(std::get<gfx::Point>(*dance->toValue()), (gfx::Point{centre.x + 30, centre.y + 30}));
    EXPECT_DOUBLE_EQ(dance->duration(), 0.05);
    EXPECT_TRUE(dance->autoreverses());
    EXPECT_DOUBLE_EQ(dance->repeatCount(), 16);
    // One swing there and back takes 2 × 0.05, and 16 of them last 1.6 seconds.
    EXPECT_NEAR(dance->endTime() - dance->beginTime(), 1.6, 1e-9);
    EXPECT_EQ(playerCentre(), centre) << "the model centre stays";
}

class PlayerReloadTest : public PlayerFixture {};

TEST_F(PlayerReloadTest, FirstLookBeforeAnySongUpdate) {
    auto controller = makeController();
    const auto& player = controller->tuneletView();
    ASSERT_TRUE(player);
    std::vector<std::string> classes;
    for (const auto& v : player->subviews())
        classes.push_back(v->className());
    // Subviews are listed back to front. The artwork comes last, and the slider gets above it
    // through its z position instead.
    EXPECT_EQ(classes, (std::vector<std::string>{"View", "QVVolumeSlider", "Label", "Label", "ProgressView",
                                                 "MarqueeLabel", "MarqueeLabel", "PIUIImageView"}));
    EXPECT_EQ(controller->songTitle()->text(), "");
    EXPECT_EQ(controller->currentPlaybackLabel()->text(), "");
    EXPECT_DOUBLE_EQ(progressView->progress(), 0.75);
    EXPECT_EQ(progressView->trackTintColor(), gfx::Color::black());
    EXPECT_EQ(player->layer().borderColor(), gfx::Color::black());
    EXPECT_EQ(controller->backgroundView()->layer().borderColor(), gfx::Color::black());
    EXPECT_EQ(controller->musicCoverView()->backgroundColor(), gfx::Color::black());
    // A margin of 2.5 on each side of the 175-point player leaves 170.
    EXPECT_EQ(controller->musicCoverView()->frame(), (gfx::Rect{2.5, 2.5, 170, 170}));
    EXPECT_TRUE(controller->musicCoverView()->transform().isIdentity());
}

TEST_F(PlayerReloadTest, GrabberComesBackAfterAReload) {
    auto controller = makeController({{"addToHomescreen", true}});
    base::RunLoop::main().runFor(1);
    controller->showGrabber(true);
    base::RunLoop::main().runFor(1);
    // Held past the reload so that the new player cannot be given the old one's address, which
    // would spoil the comparison.
    auto oldPlayer = controller->tuneletView();
    // The reload builds a new player view, which has to be given the grabber's size and
    // switched-off swipes again.
    controller->reloadTuneletViews();
    base::RunLoop::main().runFor(1);
    EXPECT_NE(controller->tuneletView(), oldPlayer);
    EXPECT_TRUE(controller->isGrabber());
    EXPECT_EQ(controller->mode(), PresentationMode::HomeScreen);
    EXPECT_NEAR(controller->tuneletView()->frame().size.width, 52.5, 1e-5);
    EXPECT_FALSE(controller->upSwipe()->isEnabled());
}

} // namespace
