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

} // namespace
