// The desktop's scale from what the desktop tells, in the order desktops set it.
#include "platform/desktop/DesktopScale.h"

#include <gtest/gtest.h>

namespace {

using desktop::DesktopScale;

TEST(DesktopScale, TakesGdkScaleThenXftDpiThenTheMonitorsMillimetres) {
    // Side by side: a 4K panel of 600 mm (162 dpi, kept at 1) and a 13" 2560 x 1600 one (286 mm: 227 dpi).
    const DesktopScale::Output wide{{0, 0, 3840, 2160}, 600, 340};
    // 2560 / 286 × 25.4 is about 227 dpi, or 2.4 times 96, and the expected scale is the whole
    // number 2.
    const DesktopScale::Output dense{{3840, 0, 2560, 1600}, 286, 179};
    const std::vector<DesktopScale::Output> monitors{wide, dense};
    // Each area lies inside its output but is shorter, 2100 of 2160 and 1560 of 1600, so the
    // monitor has to be found by position and not by equal rectangles.
    const gfx::Rect onWide{0, 0, 3840, 2100}, onDense{3840, 0, 2560, 1560};
    struct Case {
        const char* what;
        std::optional<std::string> gdk;
        // The value is divided by 96: 192 gives 2, 72 would give 0.75 and is raised to 1, and 960
        // would give 10 and is held at kMaxScale.
        std::string resources;
        std::vector<DesktopScale::Output> outputs;
        // Consulted when the outputs give no millimetres: 2560 / 325 × 25.4 is about 200 dpi,
        // hence 2.
        DesktopScale::Output screen;
        gfx::Rect area;
        double scale;
    } cases[] = {
        {"nothing told", {}, "", {}, {}, onWide, 1},
        {"GDK_SCALE", "2", "Xft.dpi:\t96\n", monitors, {}, onWide, 2},
        {"GDK_SCALE not whole", "1.5", "Xft.dpi:\t144\n", {}, {}, onWide, 1.5},
        {"GDK_SCALE not a number", "x", "", monitors, {}, onDense, 2},
        {"Xft.dpi among others",
         {},
         "Xft.antialias:\t1\nXft.dpi:\t192\nXcursor.size:\t48\n",
         {},
         {},
         onWide,
         2},
        {"Xft.dpi below 96", {}, "Xft.dpi: 72\n", monitors, {}, onDense, 1},
        {"Xft.dpi past the bound", {}, "Xft.dpi:\t960", {}, {}, onWide, DesktopScale::kMaxScale},
        {"Xft.dpi empty", {}, "Xft.dpi:\n", monitors, {}, onDense, 2},
        {"the wide monitor", {}, "", monitors, {}, onWide, 1},
        {"the dense monitor", {}, "", monitors, {}, onDense, 2},
        {"outputs without millimetres: the screen's",
         {},
         "",
         {{{0, 0, 2560, 1600}, 0, 0}},
         {{0, 0, 2560, 1600}, 325, 203},
         onWide,
         2},
        {"a side misreported", {}, "", {{{0, 0, 2560, 1600}, 286, 900}}, {}, onWide, 1},
    };
    // In the misreported case the width says 227 dpi and the height only 45, and the expected
    // answer is to stay at 1.
    for (const Case& c : cases)
        EXPECT_EQ(DesktopScale::choose({c.gdk, c.resources, c.outputs, c.screen}, c.area), c.scale) << c.what;
}

} // namespace
