// The window's shape: bands of rows that cut the player's rounded corners.
#include "platform/desktop/PlayerWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using desktop::PlayerWindow;

long area(const std::vector<PlayerWindow::Frame>& bands) {
    long sum = 0;
    for (const auto& band : bands)
        sum += long(band.width) * band.height;
    return sum;
}

TEST(PlayerWindowShape, SquareCornersAreOneBand) {
    auto bands = PlayerWindow::shapeBands(175, 175, 0);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0], (PlayerWindow::Frame{0, 0, 175, 175}));
    EXPECT_TRUE(PlayerWindow::shapeBands(0, 175, 16).empty());
    EXPECT_TRUE(PlayerWindow::shapeBands(175, -1, 16).empty());
}

TEST(PlayerWindowShape, RoundedCornersCutWhatTheCirclesLeaveOut) {
    struct Case {
        int width, height;
        double radius;
    };
    for (Case c : {Case{175, 175, 16}, Case{219, 219, 20}, Case{53, 53, 4.8}, Case{200, 120, 30}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " r" +
                     std::to_string(c.radius));
        auto bands = PlayerWindow::shapeBands(c.width, c.height, c.radius);
        ASSERT_FALSE(bands.empty());
        // Rows from top to bottom, each band centred, none empty, the top and bottom mirrored.
        int row = 0;
        for (const auto& band : bands) {
            EXPECT_EQ(band.y, row);
            EXPECT_GT(band.height, 0);
            EXPECT_EQ(band.x * 2 + band.width, c.width);
            row += band.height;
        }
        EXPECT_EQ(row, c.height);
        for (size_t i = 0; i < bands.size(); ++i) {
            const auto& top = bands[i];
            const auto& bottom = bands[bands.size() - 1 - i];
            EXPECT_EQ(top.x, bottom.x);
            EXPECT_EQ(top.height, bottom.height);
        }
        EXPECT_GT(bands.front().x, 0) << "the top row is cut at the corners";
        // The full-width middle, and the area the four quarter circles leave: w*h - (4 - pi) r^2.
        EXPECT_NE(std::find_if(bands.begin(), bands.end(), [&](const auto& b) { return b.width == c.width; }),
                  bands.end());
        const double expected = c.width * c.height - (4 - std::numbers::pi) * c.radius * c.radius;
        EXPECT_NEAR(double(area(bands)), expected, 2 * c.radius + 4);
    }
}

TEST(PlayerWindowShape, ARadiusPastHalfTheSideIsAPill) {
    auto bands = PlayerWindow::shapeBands(60, 40, 500);
    ASSERT_FALSE(bands.empty());
    // Clamped to 20: the middle rows are whole, the ends are cut deep.
    EXPECT_EQ(bands.front().x, 16); // 20 - sqrt(20^2 - 19.5^2), rounded
    int rows = 0;
    for (const auto& band : bands)
        rows += band.height;
    EXPECT_EQ(rows, 40);
}

TEST(PlayerWindowShape, ASquarePlayerGetsASquareWindowWhereverItStands) {
    // Sizes the player takes (full, scaled, grabbers) at places a drag or a pinch leaves it.
    for (double size : {175.0, 181.94, 53.38, 18.62, 218.75})
        for (gfx::Point at : {gfx::Point{0, 0}, {10.5, 20.25}, {100.3, 7.05}, {-3.7, 99.49}, {640.5, 0.5}}) {
            const auto frame = PlayerWindow::pixelFrame({at.x, at.y, size, size});
            SCOPED_TRACE(std::to_string(size) + " at " + std::to_string(at.x) + "," + std::to_string(at.y));
            EXPECT_EQ(frame.width, frame.height);
            EXPECT_EQ(frame.width, std::lround(size));
            EXPECT_EQ(frame.x, std::floor(at.x));
            EXPECT_EQ(frame.y, std::floor(at.y));
        }
}

} // namespace
