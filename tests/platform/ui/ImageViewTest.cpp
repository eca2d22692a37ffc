/*
 * Places images by arithmetic first and through a live view second. The static imageRect runs
 * through a table of sizes and modes with no view involved, then a view built from a small image
 * reports its bounds, hit testing and fitting size.
 */
#include <gtest/gtest.h>

#include "platform/ui/ImageView.h"

using namespace ui;
using gfx::Rect;

TEST(UiImageView, ImageRectByContentMode) {
    struct Case {
        const char* name;
        gfx::Size image;
        ContentMode mode;
        Rect expected;
    };
    // Aspect fit takes the smaller of the two side ratios and aspect fill the larger. For a 340 by
    // 100 image they are 0.5 and 1, so fit gives 170 by 50 with 25 spare above, and fill keeps 340
    // by 100 starting at -85.
    const Rect bounds{0, 0, 170, 100};
    const Case cases[] = {
        {"fill stretches", {50, 50}, ContentMode::ScaleToFill, bounds},
        {"fit a wide image letterboxes top and bottom",
         {340, 100},
         ContentMode::ScaleAspectFit,
         {0, 25, 170, 50}},
        {"fit a tall image pillarboxes", {50, 100}, ContentMode::ScaleAspectFit, {60, 0, 50, 100}},
        {"fill a wide image overflows sideways",
         {340, 100},
         ContentMode::ScaleAspectFill,
         {-85, 0, 340, 100}},
        {"fill a tall image overflows vertically",
         {50, 100},
         ContentMode::ScaleAspectFill,
         {0, -120, 170, 340}},
        {"centre keeps the size", {20, 10}, ContentMode::Center, {75, 45, 20, 10}},
        {"an empty image size falls back to the bounds", {0, 0}, ContentMode::ScaleAspectFit, bounds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageView::imageRect(c.image, bounds, c.mode), c.expected);
    }
    // Bounds with an origin move the result with them.
    EXPECT_EQ(ImageView::imageRect({20, 10}, {10, 20, 40, 40}, ContentMode::Center), Rect(20, 35, 20, 10));
}

TEST(UiImageView, TakesNoTouchesAndSizesToItsImage) {
    std::vector<uint8_t> pixels(8 * 6 * 4, 255);
    // At scale 2 the 8 by 6 pixels measure 4 by 3 points, which is the size the view takes below.
    auto image = gfx::Image::create(8, 6, pixels, 2);
    auto view = std::make_shared<ImageView>(image);
    EXPECT_FALSE(view->isUserInteractionEnabled());
    EXPECT_EQ(view->bounds(), Rect(0, 0, 4, 3));
    EXPECT_EQ(view->hitTest({1, 1}, nullptr), nullptr);
    view->setImage(nullptr);
    EXPECT_EQ(view->sizeThatFits({100, 100}), gfx::Size{});
}
