/*
 * Drives a QVVolumeSlider with simulated touches and checks what reaches the system volume, the
 * volume overlay and the drawn thumb. The fixture registers its own media and HUD controllers as
 * shared instances; this has to happen before makeSlider, because the slider takes its starting
 * value from the media controller. A touch travels through the window to the slider and on to the
 * media controller, and the changed volume comes back to the slider as a notification. Suppression
 * of the overlay and the thumb's glide depend on time, so the tests advance the main run loop
 * between steps.
 */
#include "controls/QVVolumeSlider.h"

#include "ControlsTestSupport.h"
#include "controls/QVVolumeAnimation.h"
#include "platform/base/NotificationCenter.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/springboard/SBHUDController.h"
#include "platform/springboard/SBMediaController.h"
#include "platform/ui/ImageView.h"

#include <cmath>

namespace {

using namespace controls::testing;

// The player's 147 × 35 slider, placed at (40, 128.5) so that the room left
// of it is still on the window: slider point (x, y) is screen (40 + x, 128.5 + y).
class ControlsVolumeSliderTest : public ControlsTouchTest {
  protected:
    static constexpr float kStartVolume = 0.3f;

    void SetUp() override {
        ControlsTouchTest::SetUp();
        // The HUD controller comes first because the media controller is built with it. The
        // registry lambdas capture copies of both pointers, so the registry shares ownership until
        // the registrations are undone.
        hud_ = std::make_shared<SBHUDController>();
        media_ = std::make_shared<SBMediaController>(hud_, kStartVolume);
        auto& registry = rt::ClassRegistry::shared();
        registry.registerClass<SBMediaController>("SBMediaController")
            ->setSharedInstance<SBMediaController>([m = media_] { return m; });
        registry.registerClass<SBHUDController>("SBHUDController")
            ->setSharedInstance<SBHUDController>([h = hud_] { return h; });
    }
    void TearDown() override {
        // The base fixture is torn down while the two controllers are still registered; restoreAll
        // then removes them so that later tests don't find this test's instances.
        ControlsTouchTest::TearDown();
        rt::ClassRegistry::shared().restoreAll();
    }

    // Call this after any leaveOut, since the slider meets the registry's state while it is being
    // created. The second on the run loop lets start-up work finish before a test takes its first
    // reading.
    void makeSlider() {
        slider_ = QVVolumeSlider::initWithFrame({40, 128.5, 147, 35});
        window_->addSubview(slider_);
        base::RunLoop::main().runFor(1);
    }
    static gfx::Point screen(double x, double y = 17.5) { return {40 + x, 128.5 + y}; }
    // The thumb view's centre x for a value: its edges touch the slider's ends at 0 and 1.
    static double thumbCenterFor(double value) { return (147 - 35) * value + 35 / 2.0; }

    std::shared_ptr<SBHUDController> hud_;
    std::shared_ptr<SBMediaController> media_;
    std::shared_ptr<QVVolumeSlider> slider_;
};

TEST_F(ControlsVolumeSliderTest, CreationShowsTheSystemVolumeWithTheSpeakerThumb) {
    makeSlider();
    EXPECT_FLOAT_EQ(slider_->value(), kStartVolume);
    auto thumb = slider_->thumbImageView();
    ASSERT_TRUE(thumb);
    // The speaker has to be the last subview, because later subviews are drawn over earlier ones.
    EXPECT_EQ(slider_->subviews().back(), thumb);
    EXPECT_EQ(thumb->bounds(), gfx::Rect(0, 0, 35, 35));
    EXPECT_EQ(thumb->contentMode(), ui::ContentMode::ScaleToFill);
    EXPECT_NEAR(thumb->center().x, thumbCenterFor(kStartVolume), 1e-4);
    EXPECT_EQ(thumb->center().y, 17.5);
    ASSERT_TRUE(thumb->image());
    EXPECT_EQ(thumb->image()->size(), (gfx::Size{104, 104}));

    // The base draws no knob in any state, so only the speaker is seen; the
    // knob's size still sets the width the touch-to-level mapping uses.
    for (unsigned state : {ui::ControlState::Normal, ui::ControlState::Highlighted}) {
        // Two checks are needed: an entry must exist for the state, and the image it holds must be
        // null. A missing entry is a different answer from a blank one.
        auto blank = slider_->thumbImageForState(state);
        ASSERT_TRUE(blank.has_value()) << "state " << state;
        EXPECT_FALSE(*blank) << "state " << state;
    }
    EXPECT_FALSE(slider_->currentThumbImage());
    // Two widths are in play: the visible speaker is 35 points wide, while this undrawn knob is
    // 31. The first places the thumb, the second turns a touch into a level.
    EXPECT_EQ(slider_->thumbRect().width(), ui::Slider::kDefaultThumbSide);

    ASSERT_TRUE(slider_->sliderRecognizer());
    EXPECT_EQ(slider_->sliderRecognizer()->view(), slider_);
    EXPECT_FALSE(slider_->thumbColor().has_value());
    EXPECT_FALSE(slider_->isChangingVolume());
}

// The level is (x - 15.5) / 116, held between 0 and 1, where 15.5 is half the knob and 116 is 147
// - 31. So x = 73.5 gives 58 / 116 = 0.5, while x = 10 falls below the range and gives 0. One
// gesture sets the level once, from its first move.
TEST_F(ControlsVolumeSliderTest, FirstMoveSetsTheLevelUnderTheFingerOnce) {
    makeSlider();
    ASSERT_EQ(slider_->thumbRect().width(), 31);
    struct Case {
        double x;
        float level;
    };
    const Case cases[] = {{10, 0.0f},    {15.5, 0.0f}, {140, 1.0f},
                          {131.5, 1.0f}, {73.5, 0.5f}, {31, 15.5f / 116}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "x = " << c.x);
        // The volume goes back to the start value so that each case has a change to show, even
        // when the case before it ended on the same level.
        media_->setVolume(kStartVolume);
        down(screen(100));
        EXPECT_TRUE(slider_->isChangingVolume());
        EXPECT_FLOAT_EQ(media_->volume(), kStartVolume) << "touching alone changes nothing";
        move(screen(c.x));
        EXPECT_NEAR(media_->volume(), c.level, 1e-6);
        // x = 120 would give about 0.9, a level none of the cases expects, so a second update
        // would show up in the next check.
        move(screen(120));
        up(screen(120));
        EXPECT_NEAR(media_->volume(), c.level, 1e-6) << "later moves change nothing";
        base::RunLoop::main().runFor(1);
        EXPECT_NEAR(slider_->value(), c.level, 1e-6) << "the slider follows through the notification";
    }
}

// Uses suppressHUD as the sign that the touch arrived, since the volume alone can't tell a missed
// touch from a gesture that ended early. At x = -8 the gesture goes on and the level, negative by
// the formula, is held at 0.
TEST_F(ControlsVolumeSliderTest, TouchLeftOfTheSlider) {
    makeSlider();
    struct Case {
        double firstMove;
        float volume;
    };
    // Landing 15 points out is inside the hit area; a first move more than 10
    // points out ends the gesture instead.
    const Case cases[] = {{-15, kStartVolume}, {-10.5, kStartVolume}, {-8, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "first move at x = " << c.firstMove);
        media_->setVolume(kStartVolume);
        media_->setSuppressHUD(false);
        down(screen(-15));
        EXPECT_TRUE(media_->suppressHUD()) << "the touch reached the slider";
        move(screen(c.firstMove));
        EXPECT_FLOAT_EQ(media_->volume(), c.volume);
        up(screen(c.firstMove));
        // Three seconds outlast the 2.5-second delay after a lift, so a pending release of the
        // overlay can't run into the next case.
        base::RunLoop::main().runFor(3);
    }
}

TEST_F(ControlsVolumeSliderTest, TapWithoutMovementKeepsTheOverlayAwayUntilLater) {
    makeSlider();
    down(screen(60));
    EXPECT_TRUE(media_->suppressHUD());
    // A hardware press still queued when the finger lifts is dropped.
    media_->pressVolumeButton(+1);
    // The end of the touch is dispatched directly and the time is read right afterwards, so the
    // delay below is measured from the lift itself.
    dispatcher_->dispatch({{touch(1, ui::TouchPhase::Ended, screen(60))}});
    EXPECT_FALSE(media_->isVolumeEventActive());
    double lifted = now();
    // The two readings bracket the delay: 2.4 seconds after the lift the overlay is still
    // suppressed, at 2.5 seconds it no longer is.
    base::RunLoop::main().runUntil(lifted + 2.4);
    EXPECT_FLOAT_EQ(media_->volume(), kStartVolume);
    EXPECT_TRUE(media_->suppressHUD());
    base::RunLoop::main().runUntil(lifted + 2.5);
    EXPECT_FALSE(media_->suppressHUD());
}

TEST_F(ControlsVolumeSliderTest, SlideTearsTheOverlayDown) {
    makeSlider();
    hud_->showVolumeHUD(kStartVolume);
    ASSERT_TRUE(hud_->isHUDVisible());
    down(screen(60));
    EXPECT_TRUE(hud_->isHUDVisible()) << "only a move removes it";
    move(screen(73.5));
    EXPECT_FALSE(hud_->isHUDVisible());
    up(screen(73.5));
}

TEST_F(ControlsVolumeSliderTest, CancelledTouchLetsTheOverlayBackAtOnce) {
    makeSlider();
    down(screen(60));
    ASSERT_TRUE(media_->suppressHUD());
    // Unlike a normal lift, a cancelled touch has no 2.5-second wait, so the check follows without
    // running the loop.
    dispatcher_->cancelAllTouches();
    EXPECT_FALSE(media_->suppressHUD());
}

// The value and the thumb's centre take their new settings at once, while the position on screen
// moves from 51.1 to 107.1 over a quarter of a second. The test reads center() for the first and
// presentationAt() for the second.
TEST_F(ControlsVolumeSliderTest, VolumeChangeFromElsewhereGlidesTheThumb) {
    makeSlider();
    auto thumb = slider_->thumbImageView();
    gfx::ImageRef before = thumb->image();
    double start = now();
    media_->setVolume(0.8f);
    EXPECT_FLOAT_EQ(slider_->value(), 0.8f);
    EXPECT_NEAR(thumb->center().x, thumbCenterFor(0.8f), 1e-4);
    EXPECT_NE(thumb->image(), before) << "the speaker is redrawn for the new level";

    double from = thumbCenterFor(kStartVolume), to = thumbCenterFor(0.8f);
    EXPECT_NEAR(thumb->presentationAt(start).center.x, from, 1e-4);
    double halfway = thumb->presentationAt(start + 0.125).center.x;
    // The margin of one point proves that the thumb is really under way at half time without
    // fixing the shape of the animation curve.
    EXPECT_GT(halfway, from + 1);
    EXPECT_LT(halfway, to - 1);
    EXPECT_NEAR(thumb->presentationAt(start + 0.25).center.x, to, 1e-4);
}

TEST_F(ControlsVolumeSliderTest, ThumbColourRedrawsInPlace) {
    makeSlider();
    auto thumb = slider_->thumbImageView();
    gfx::Point center = thumb->center();
    gfx::ImageRef grey = thumb->image();
    slider_->updateThumbColor(gfx::Color::rgba(1, 0, 0));
    EXPECT_EQ(slider_->thumbColor(), gfx::Color::rgba(1, 0, 0));
    // A change of colour replaces the image but must leave the thumb where the volume put it.
    EXPECT_EQ(thumb->center(), center);
    ASSERT_TRUE(thumb->image());
    EXPECT_NE(thumb->image(), grey);
}

TEST_F(ControlsVolumeSliderTest, HitAreaReachesOutSidewaysAndInVertically) {
    makeSlider();
    struct Case {
        gfx::Point p;
        bool inside;
    };
    // The area runs from -20 up to but not including 167 across, and from 5 up to but not
    // including 30 down. Points just inside and just outside the edges pin this down.
    const Case cases[] = {
        {{-20, 5}, true},    {{166.99, 29.99}, true}, {{-20.01, 10}, false}, {{167, 10}, false},
        {{10, 4.99}, false}, {{10, 30}, false},       {{73.5, 17.5}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slider_->pointInside(c.p, nullptr), c.inside) << "(" << c.p.x << ", " << c.p.y << ")";
}

// The controllers still exist here but can't be found through the registry, so the slider has to
// do without them. The overlay that stays visible and the unchanged volume show that neither was
// reached.
TEST_F(ControlsVolumeSliderTest, NoMediaControllerShowsZeroAndSlidesNothing) {
    rt::ClassRegistry::shared().leaveOut("SBMediaController");
    rt::ClassRegistry::shared().leaveOut("SBHUDController");
    makeSlider();
    EXPECT_EQ(slider_->value(), 0);
    EXPECT_NEAR(slider_->thumbImageView()->center().x, thumbCenterFor(0), 1e-4);
    hud_->showVolumeHUD(kStartVolume);
    down(screen(60));
    move(screen(140));
    EXPECT_TRUE(hud_->isHUDVisible());
    up(screen(140));
    base::RunLoop::main().runFor(3);
    EXPECT_FLOAT_EQ(media_->volume(), kStartVolume);
    EXPECT_FALSE(media_->suppressHUD());
    // The flag is set by the touch and is still set three seconds after the lift, even though no
    // volume was changed.
    EXPECT_TRUE(slider_->isChangingVolume());
    EXPECT_EQ(slider_->value(), 0);
}

TEST_F(ControlsVolumeSliderTest, ReleasedSliderIsNotKeptAliveByItsObserverOrRecogniser) {
    makeSlider();
    // A weak pointer watches the slider without keeping it alive. The window and the fixture both
    // hold it, so both must let go before it can be destroyed.
    std::weak_ptr<QVVolumeSlider> weak = slider_;
    slider_->removeFromSuperview();
    slider_.reset();
    base::RunLoop::main().runFor(1);
    EXPECT_TRUE(weak.expired());
}

} // namespace
