/*
 * Checks how far a marquee label's text has moved at a given time, and which redraws that movement
 * asks for. The offset arithmetic is tested first as a pure function of elapsed time. The fixture
 * then puts a real label in a visible window under virtual time, so offsets depend on when the
 * text was set and on how far a test has run the clock. Redraws are read from the main screen's
 * display tracker, which is cleared between steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiTestSupport.h"
#include "platform/ui/DisplayTracker.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/Window.h"

using namespace ui;
using gfx::Rect;

TEST(UiMarqueeOffset, TravelsAtTheRateWithPauseAndWrap) {
    struct Case {
        const char* name;
        double elapsed, pause, rate, expected;
    };
    // Text 100 wide with a 50-point gap: one loop is 150 points.
    const Case cases[] = {
        {"at the start", 0, 0, 18, 0},
        {"one second in", 1, 0, 18, 18},
        {"just before the loop closes", 150.0 / 18 - 0.001, 0, 18, 150 - 0.018},
        {"the next loop starts from home", 150.0 / 18 + 1, 0, 18, 18},
        {"resting in the pause", 1.5, 2, 18, 0},
        {"moving after the pause", 3, 2, 18, 18},
        {"the pause comes again each loop", 2 + 150.0 / 18 + 1, 2, 18, 0},
        {"no rate stays home", 5, 0, 0, 0},
        {"a negative rate stays home", 5, 0, -10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pause is part of every cycle. With a pause of 2, a cycle lasts 2 + 150/18 = 10.33
        // seconds, so 11.33 seconds in is 1 second into the second pause and the offset is 0.
        EXPECT_NEAR(MarqueeLabel::scrollOffset(c.elapsed, 100, 50, c.rate, c.pause), c.expected, 1e-9);
    }
}

namespace {

class UiMarqueeLabelTest : public ui::testing::VirtualTimeTest {
  protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        window = std::make_shared<Window>();
        window->makeKeyAndVisible();
        label = std::make_shared<MarqueeLabel>(Rect{10, 100, 100, 26});
        label->setFont(gfx::Font::named(".SFUIText-Semibold", 18));
        label->setRate(18);
        label->setLabelSpacing(50);
        // With no pause the offset is simply 18 points per second since the text was set, which
        // the expected values below rely on.
        label->setPauseInterval(0);
        label->setFadeLength(2);
        window->addSubview(label);
    }
    void TearDown() override {
        window->setHidden(true);
        VirtualTimeTest::TearDown();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<MarqueeLabel> label;
};

} // namespace

TEST_F(UiMarqueeLabelTest, ScrollPositionFollowsTheClockAndRestartsOnNewText) {
    label->setText("A song title much wider than the label");
    ASSERT_TRUE(label->needsScrolling());
    const double start = now();
    runUntil(start + 2);
    EXPECT_NEAR(label->scrollOffsetAt(now()), 36, 1e-9);
    const double loop = (label->textWidth() + 50) / 18;
    // Half a second into the second loop gives 9 points. The time is passed in, so the clock need
    // not run that far.
    EXPECT_NEAR(label->scrollOffsetAt(start + loop + 0.5), 9, 1e-6);

    label->setText("Another title that is also far too wide");
    EXPECT_EQ(label->scrollOffsetAt(now()), 0);
    EXPECT_NEAR(label->scrollOffsetAt(now() + 1), 18, 1e-9);

    label->setText("Fits");
    EXPECT_FALSE(label->needsScrolling());
    EXPECT_EQ(label->scrollOffsetAt(now() + 3), 0);
}

TEST_F(UiMarqueeLabelTest, WhileScrollingOnlyItsOwnRectIsDirty) {
    auto& tracker = Screen::main().displayTracker();
    label->setText("A song title much wider than the label");
    runUntil(now() + 0.1);
    // Clears the damage from setting the text, so what is found next comes from scrolling alone.
    tracker.didDisplay();
    runUntil(now() + 0.1);
    ASSERT_TRUE(tracker.needsDisplay());
    ASSERT_FALSE(tracker.isAllDirty());
    ASSERT_EQ(tracker.damage().size(), 1u);
    EXPECT_EQ(tracker.damage()[0], Rect(10, 100, 100, 26));

    // Text that fits is still: once drawn, nothing asks for another frame.
    label->setText("Fits");
    runUntil(now() + 0.1);
    tracker.didDisplay();
    runUntil(now() + 1);
    EXPECT_FALSE(tracker.needsDisplay());

    // Off screen it stops asking too.
    label->setText("A song title much wider than the label");
    label->removeFromSuperview();
    runUntil(now() + 0.1);
    tracker.didDisplay();
    runUntil(now() + 1);
    EXPECT_FALSE(tracker.needsDisplay());
}
