/*
 * Feeds a progress bar values inside, outside and off the number line, then checks its track and
 * filled part as plain rectangles.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/ProgressView.h"

using namespace ui;
using gfx::Rect;

TEST(UiProgressView, ProgressIsPinnedAndTheBarIsTwoPointsAtTheTop) {
    ProgressView bar({62.5, 44.625, 101.25, 8.75});
    struct Case {
        double set, expected;
    };
    // NAN falls back to 0.
    for (const Case c : {Case{0.75, 0.75}, Case{-0.2, 0}, Case{1.5, 1}, Case{NAN, 0}, Case{0.25, 0.25}}) {
        bar.setProgress(c.set);
        EXPECT_DOUBLE_EQ(bar.progress(), c.expected) << c.set;
    }
    EXPECT_EQ(bar.trackRect(bar.bounds()), Rect(0, 0, 101.25, 2));
    // A quarter of 101.25 is 25.3125, kept without rounding to whole points.
    EXPECT_EQ(bar.progressRect(bar.bounds(), 0.25), Rect(0, 0, 25.3125, 2));
    EXPECT_EQ(ProgressView(ProgressViewStyle::Default).bounds().size.height, ProgressView::kBarHeight);
}
