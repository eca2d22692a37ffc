/*
 * Drives the recogniser with raw touches that carry a force and a maximum, and compares the
 * actions it logs, its state and its currentForce. Force is handled as a fraction, force divided
 * by maximum, and minimumForce is on that same scale. Touches go through the fixture's dispatcher
 * to the view under them, and so to the recogniser attached there. Tests that reuse the recogniser
 * for several presses lift the finger after each one, so that the next press starts afresh.
 */
#include "controls/QVForceTouchGestureRecognizer.h"

#include "ControlsTestSupport.h"
#include "platform/ui/TouchSequences.h"
#include "platform/ui/View.h"

#include <cmath>

namespace {

using namespace controls::testing;
using ui::TouchPhase;

class ControlsForceTouchTest : public ControlsTouchTest {
  protected:
    // The base class must run first: it makes the window the view is added to and the log that
    // record() captures.
    void SetUp() override {
        ControlsTouchTest::SetUp();
        view_ = std::make_shared<ui::View>(gfx::Rect(50, 50, 200, 200));
        window_->addSubview(view_);
        recogniser_ = std::make_shared<QVForceTouchGestureRecognizer>();
        record(*recogniser_);
        view_->addGestureRecognizer(recogniser_);
    }
    // One finger at the view's middle through the given (phase, force) steps.
    void press(const std::vector<std::pair<TouchPhase, double>>& steps, double maximum) {
        // Each step is an event of its own, a frame after the last, at an unchanged place, so only
        // phase and force can decide the outcome.
        for (auto [phase, force] : steps)
            send({touch(1, phase, at_, force, maximum)});
    }

    gfx::Point at_{150, 150};
    std::shared_ptr<ui::View> view_;
    std::shared_ptr<QVForceTouchGestureRecognizer> recogniser_;
};

TEST_F(ControlsForceTouchTest, Defaults) {
    EXPECT_EQ(recogniser_->numberOfTouchesRequired(), 1u);
    EXPECT_EQ(recogniser_->minimumForce(), 0.0);
    EXPECT_EQ(recogniser_->currentForce(), 0.0);
}

// With a maximum of 6 a minimum of 0.5 is reached at force 3: 3 / 6 begins, 2.99 / 6 does not. In
// the first row both moves are over the threshold, yet only one Changed is logged.
TEST_F(ControlsForceTouchTest, PressAgainstTheThreshold) {
    struct Case {
        const char* what;
        double minimum;
        double maximum;
        std::vector<std::pair<TouchPhase, double>> steps;
        States actions;
        // The fraction read from the last event, the lift included: 0 after a lift without force,
        // 1 after a lift at 6 of 6, and 2.99 / 6 even though that press never began.
        double lastForce;
    };
    const Case cases[] = {
        {"threshold 0 begins at touch-down, Changed at the first move",
         0.0,
         6,
         {{TouchPhase::Began, 0}, {TouchPhase::Moved, 0.5}, {TouchPhase::Moved, 1}, {TouchPhase::Ended, 0}},
         {"Began", "Changed", "Ended"},
         0},
        {"exactly the minimum counts",
         0.5,
         6,
         {{TouchPhase::Began, 1}, {TouchPhase::Moved, 3}, {TouchPhase::Moved, 3}, {TouchPhase::Ended, 0}},
         {"Began", "Changed", "Ended"},
         0},
        {"just below the minimum never begins",
         0.5,
         6,
         {{TouchPhase::Began, 1}, {TouchPhase::Moved, 2.99}, {TouchPhase::Ended, 2.99}},
         {},
         2.99 / 6},
        {"events below the threshold after beginning change nothing",
         0.5,
         6,
         {{TouchPhase::Began, 3}, {TouchPhase::Moved, 1}, {TouchPhase::Moved, 2}, {TouchPhase::Ended, 0}},
         {"Began", "Ended"},
         0},
        {"a lift at the threshold ends and stays ended",
         0.5,
         6,
         {{TouchPhase::Began, 3}, {TouchPhase::Ended, 6}},
         {"Began", "Ended"},
         1},
    };
    // One recogniser serves all the rows. The log is cleared by hand, and the lift that closes
    // each row readies the recogniser for the next touch-down.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_->clear();
        recogniser_->setMinimumForce(c.minimum);
        press(c.steps, c.maximum);
        EXPECT_EQ(*log_, c.actions);
        EXPECT_DOUBLE_EQ(recogniser_->currentForce(), c.lastForce);
    }
}

TEST_F(ControlsForceTouchTest, ScreenWithoutPressureNeverBegins) {
    // Even the default threshold 0: force and maximum are both 0.
    press({{TouchPhase::Began, 0}, {TouchPhase::Moved, 0}, {TouchPhase::Ended, 0}}, 0);
    // 0 / 0 is NaN, which compares false with any threshold, 0 included. The stray reading below
    // is different: 2 / 0 would be infinite and above every threshold, so a plain comparison would
    // not be enough to keep the log empty.
    EXPECT_TRUE(std::isnan(recogniser_->currentForce()));
    // A stray force reading on such a screen does not begin it either.
    press({{TouchPhase::Began, 1}, {TouchPhase::Moved, 2}, {TouchPhase::Ended, 0}}, 0);
    EXPECT_TRUE(log_->empty());
}

TEST_F(ControlsForceTouchTest, ScreenWithoutPressureFailsAtTouchDown) {
    // So that a recogniser waiting for it (the player's drag) need not wait for the lift.
    press({{TouchPhase::Began, 0}}, 0);
    // Read while the finger is still down, because the failure has to come at the touch-down
    // itself.
    EXPECT_EQ(recogniser_->state(), State::Failed);
    press({{TouchPhase::Ended, 0}}, 0);
}

// One touch is required by default, so two fail although each presses at 6 of 6. currentForce is
// still updated to 1 by the event that fails.
TEST_F(ControlsForceTouchTest, TwoTouchesInAnEventFail) {
    send({touch(1, TouchPhase::Began, {120, 150}, 6, 6), touch(2, TouchPhase::Began, {180, 150}, 6, 6)});
    EXPECT_EQ(recogniser_->state(), State::Failed);
    EXPECT_DOUBLE_EQ(recogniser_->currentForce(), 1);
    send({touch(1, TouchPhase::Ended, {120, 150}, 0, 6), touch(2, TouchPhase::Ended, {180, 150}, 0, 6)});
    EXPECT_TRUE(log_->empty());
}

// The same pair of touches in one event begins once two are required; 3 / 6 is above the default
// minimum of 0. The fingers stay down until TearDown cancels them.
TEST_F(ControlsForceTouchTest, TwoRequiredTouchesBeginTogether) {
    recogniser_->setNumberOfTouchesRequired(2);
    send({touch(1, TouchPhase::Began, {120, 150}, 3, 6), touch(2, TouchPhase::Began, {180, 150}, 3, 6)});
    EXPECT_EQ(*log_, (States{"Began"}));
}

TEST_F(ControlsForceTouchTest, FirmPressAtThePlayersThreshold) {
    recogniser_->setMinimumForce(0.8);
    // The player is pointed at the fixture's own dispatcher. Its events arrive as the virtual
    // clock advances, hence the runFor after each play.
    ui::TouchSequencePlayer player([this](const ui::RawTouchEvent& e) { dispatcher_->dispatch(e); });
    player.play(ui::TouchSequence::firmPress(at_, 0.5));
    base::RunLoop::main().runFor(1);
    EXPECT_TRUE(log_->empty()) << "a light press";
    EXPECT_NEAR(recogniser_->currentForce(), 0, 1e-12) << "the lift reads no force";

    player.play(ui::TouchSequence::firmPress(at_, 0.9));
    base::RunLoop::main().runFor(1);
    // The assertion guards the indexing below. Only the first two actions and the last are fixed,
    // so the sequence may have any number of steps between them.
    ASSERT_GE(log_->size(), 3u);
    EXPECT_EQ(log_->front(), "Began");
    EXPECT_EQ((*log_)[1], "Changed");
    EXPECT_EQ(log_->back(), "Ended");
}

} // namespace

// A touch that moves before it presses firmly is a drag: past the allowable
// movement the recogniser fails (and so stops holding up the player's pan);
// within it, or once begun, moving changes nothing.
TEST_F(ControlsForceTouchTest, MovingBeforeTheThresholdFailsPastTheAllowableMovement) {
    struct Case {
        const char* what;
        // Offsets count from the landing point, not from the move before.
        std::vector<std::pair<double, double>> moves; // (x offset, force) per move
        States actions;
        State after;
    };
    // The limit itself is still allowed: a light touch at exactly this offset waits, half a point
    // further it fails. The fixed offsets 3, 4 and 6 in the rows must stay within this constant,
    // or those rows would fail for the wrong reason.
    const double allow = QVForceTouchGestureRecognizer::kAllowableMovement;
    const Case cases[] = {
        {"a light drag fails once it leaves the allowance", {{4, 1}, {allow + 0.5, 1}}, {}, State::Failed},
        {"a light touch within the allowance waits", {{4, 1}, {allow, 1}}, {}, State::Possible},
        {"a firm press that moves a little begins",
         {{3, 2}, {6, 6}, {8, 6}},
         {"Began", "Changed"},
         State::Changed},
        {"once begun it may move anywhere", {{0, 6}, {80, 6}}, {"Began", "Changed"}, State::Changed},
        {"firm only after the allowance is too late", {{allow + 2, 1}, {allow + 4, 6}}, {}, State::Failed},
    };
    recogniser_->setMinimumForce(0.8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_->clear();
        // Lands at 1 / 6, about 0.17 and well under 0.8, so each row starts undecided and its
        // moves settle it.
        send({touch(1, TouchPhase::Began, at_, 1, 6)});
        for (auto [dx, force] : c.moves)
            send({touch(1, TouchPhase::Moved, {at_.x + dx, at_.y}, force, 6)});
        EXPECT_EQ(*log_, c.actions);
        // Checked before the lift, which lets the recogniser start over for the next row.
        EXPECT_EQ(recogniser_->state(), c.after);
        send({touch(1, TouchPhase::Ended, at_, 0, 6)});
    }
}
