/*
 * Checks a recogniser that begins as soon as a finger lands and lets the first move decide the
 * rest: inside the widened bounds it goes to Changed, outside them it ends at once. A landing also
 * stores firstTap and strokePrecision, which outlive the gesture. Touches are given in view
 * coordinates, turned into screen points by screen() and sent through the fixture's dispatcher,
 * while the log collects the states the actions saw.
 */
#include "controls/QVTouchDownRecogniser.h"

#include "ControlsTestSupport.h"
#include "platform/ui/View.h"

namespace {

using namespace controls::testing;

// A 147 × 35 view at (60, 200) inside a container at (10, 20): view point
// (x, y) is screen point (70 + x, 220 + y).
class ControlsTouchDownTest : public ControlsTouchTest {
  protected:
    // The container and the view both have origins away from zero, so view, container and screen
    // coordinates of one touch all differ and a mix-up shows. View point (20, 5) is (80, 205) in
    // the container and (90, 225) on the screen.
    void SetUp() override {
        ControlsTouchTest::SetUp();
        container_ = std::make_shared<ui::View>(gfx::Rect(10, 20, 300, 400));
        window_->addSubview(container_);
        view_ = std::make_shared<ui::View>(gfx::Rect(60, 200, 147, 35));
        container_->addSubview(view_);
        recogniser_ = std::make_shared<QVTouchDownRecogniser>();
        record(*recogniser_);
        view_->addGestureRecognizer(recogniser_);
    }
    static gfx::Point screen(double x, double y) { return {70 + x, 220 + y}; }

    std::shared_ptr<ui::View> container_, view_;
    std::shared_ptr<QVTouchDownRecogniser> recogniser_;
};

TEST_F(ControlsTouchDownTest, LandAndLiftBeginsThenEndsAndResetKeepsTheValues) {
    EXPECT_EQ(recogniser_->strokePrecision(), 0u);
    down(screen(20, 5));
    // The landing place in the container's coordinates, not the view's (20, 5).
    EXPECT_EQ(recogniser_->firstTap(), (gfx::Point{80, 205}));
    EXPECT_EQ(recogniser_->strokePrecision(), 10u);
    up(screen(20, 5));
    EXPECT_EQ(*log_, (States{"Began", "Ended"}));
    // After the lift the recogniser is ready for another touch, but the stored values are not
    // cleared with the state.
    EXPECT_EQ(recogniser_->state(), State::Possible);
    EXPECT_EQ(recogniser_->firstTap(), (gfx::Point{80, 205}));
    EXPECT_EQ(recogniser_->strokePrecision(), 10u);
}

TEST_F(ControlsTouchDownTest, TwoFingersInOneEventFail) {
    // A value no landing here would give, so that the check below proves the failing event left
    // firstTap alone. strokePrecision is set to 10 even so.
    recogniser_->setFirstTap({1, 2});
    send({touch(1, ui::TouchPhase::Began, screen(20, 5)), touch(2, ui::TouchPhase::Began, screen(60, 5))});
    EXPECT_EQ(recogniser_->state(), State::Failed);
    EXPECT_EQ(recogniser_->firstTap(), (gfx::Point{1, 2}));
    EXPECT_EQ(recogniser_->strokePrecision(), 10u);
    send({touch(1, ui::TouchPhase::Ended, screen(20, 5)), touch(2, ui::TouchPhase::Ended, screen(60, 5))});
    EXPECT_TRUE(log_->empty());
}

TEST_F(ControlsTouchDownTest, FirstMoveDecidesAgainstTheHorizontallyWidenedBounds) {
    struct Case {
        std::vector<gfx::Point> moves; // view coordinates
        States actions;
    };
    // The 147 × 35 bounds grow by 10 at the left and right only. The left and top edges count as
    // inside, the right and bottom ones do not: x runs from -10 up to but not including 157, y
    // from 0 up to but not including 35.
    const Case cases[] = {
        {{{-10, 0}}, {"Began", "Changed", "Ended"}},
        {{{156.99, 34.99}}, {"Began", "Changed", "Ended"}},
        {{{-10.01, 10}}, {"Began", "Ended"}},
        {{{157, 10}}, {"Began", "Ended"}},
        {{{50, 35}}, {"Began", "Ended"}},
        {{{50, -1}}, {"Began", "Ended"}},
        // Once Changed, later moves change nothing, even far outside.
        {{{50, 10}, {400, 300}, {60, 10}}, {"Began", "Changed", "Ended"}},
        // Once Ended by a move, coming back inside does not revive it.
        {{{50, 40}, {50, 10}}, {"Began", "Ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "first move (" << c.moves.front().x << ", " << c.moves.front().y << ")");
        log_->clear();
        down(screen(20, 5));
        for (gfx::Point p : c.moves)
            move(screen(p.x, p.y));
        // Lifts where the last move was. A gesture already ended by a move logs no second Ended
        // here.
        up(screen(c.moves.back().x, c.moves.back().y));
        EXPECT_EQ(*log_, c.actions);
    }
}

TEST_F(ControlsTouchDownTest, SecondFingerLaterIsTakenAsANewTouchDown) {
    down(screen(20, 5), 1);
    // Zeroed so that the 10 found below can only come from the second landing.
    recogniser_->setStrokePrecision(0);
    down(screen(100, 30), 2);
    EXPECT_EQ(recogniser_->firstTap(), (gfx::Point{160, 230}));
    EXPECT_EQ(recogniser_->strokePrecision(), 10u);
    // Began again is not a move the platform allows: still one Began.
    EXPECT_EQ(recogniser_->state(), State::Began);
    EXPECT_EQ(*log_, (States{"Began"}));
}

TEST_F(ControlsTouchDownTest, CancelledTouchCancels) {
    down(screen(20, 5));
    move(screen(30, 5));
    send({touch(1, ui::TouchPhase::Cancelled, screen(30, 5))});
    EXPECT_EQ(*log_, (States{"Began", "Changed", "Cancelled"}));
}

} // namespace
