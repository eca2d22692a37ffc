/*
 * Checks the drawing of a volume speaker from its numbers up to its pixels. First come the alphas
 * computed for a level and the rectangles computed for a resizing behaviour, both without drawing.
 * Then whole images are rendered, sampled at chosen points and compared with committed pictures.
 * The tests that render reset the main screen first, because the expected pixel sizes depend on
 * its scale.
 */
#include "controls/QVVolumeAnimation.h"

#include "platform/ui/Screen.h"
#include "support/GoldenImage.h"
#include "support/ProcessScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(ControlsVolumeAnimation, AlphasFollowTheLevel) {
    struct Case {
        double value, band, slash, wave1, wave2, wave3;
    };
    // The values are not clamped. In these rows wave1 is 10 × level, wave2 is 3 × level − 0.99 and
    // wave3 is 3 × level − 1.98; slash is 100 × (1 − band), so band 1.6 at level 0.08 gives −60.
    // By 0.1 the band is back at 1.
    const Case cases[] = {
        {0, 0, 100, 0, -0.99, -1.98},    {0.025, 0.5, 50, 0.25, -0.915, -1.905},
        {0.05, 1, 0, 0.5, -0.84, -1.83}, {0.08, 1.6, -60, 0.8, -0.75, -1.74},
        {0.1, 1, 0, 1, -0.69, -1.68},    {0.5, 1, 0, 5, 0.51, -0.48},
        {1.0, 1, 0, 10, 2.01, 1.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.value);
        QVVolumeAnimation::Alphas a = QVVolumeAnimation::alphasForValue(c.value);
        EXPECT_NEAR(a.band, c.band, 1e-9);
        EXPECT_NEAR(a.slash, c.slash, 1e-9);
        EXPECT_NEAR(a.wave1, c.wave1, 1e-9);
        EXPECT_NEAR(a.wave2, c.wave2, 1e-9);
        EXPECT_NEAR(a.wave3, c.wave3, 1e-9);
    }
}

TEST(ControlsVolumeAnimation, ResizingBehaviours) {
    const gfx::Rect design(0, 0, 104, 104), target(0, 0, 52, 26);
    struct Case {
        int64_t behaviour;
        gfx::Rect rect, target, expected;
    };
    // Fit takes the smaller scale, min(52/104, 26/104) = 0.25, giving 26 × 26 centred at x = (52 −
    // 26) / 2 = 13. Fill takes 0.5 and overhangs by 13 above and below. Center keeps the size. An
    // unknown behaviour (42) stretches, and a zero target returns the rectangle unchanged.
    const Case cases[] = {
        {QVVolumeAnimationResizingBehaviorAspectFit, design, target, {13, 0, 26, 26}},
        {QVVolumeAnimationResizingBehaviorAspectFill, design, target, {0, -13, 52, 52}},
        {QVVolumeAnimationResizingBehaviorStretch, design, target, {0, 0, 52, 26}},
        {QVVolumeAnimationResizingBehaviorCenter, design, target, {-26, -39, 104, 104}},
        {42, design, target, {0, 0, 52, 26}},
        {QVVolumeAnimationResizingBehaviorAspectFit, design, gfx::Rect::zero(), design},
        {QVVolumeAnimationResizingBehaviorCenter, {5, 5, 10, 10}, {5, 5, 10, 10}, {5, 5, 10, 10}},
        // A flipped rectangle is standardised before it is scaled.
        {QVVolumeAnimationResizingBehaviorStretch,
         {104, 104, -104, -104},
         {10, 20, 52, 26},
         {10, 20, 52, 26}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "behaviour " << c.behaviour << " into " << gfx::toString(c.target));
        EXPECT_EQ(QVVolumeAnimationResizingBehaviorApply(c.behaviour, c.rect, c.target), c.expected);
    }
}

// Points in design space that lie inside one part only, and the alpha each level gives there.
TEST(ControlsVolumeAnimation, EachPartShowsAtItsLevels) {
    testsupport::resetMainScreen();
    const gfx::Point body{25, 55}, band{55, 54}, slashEnd{16, 28}, wave2{78.7, 45.9}, wave3{88, 42};
    struct Case {
        double value;
        gfx::Point point;
        int alpha;
    };
    // Here the alphas meet the 0 to 255 range: wave2 at level 0.5 is 0.51 × 255 = 130, while 2.01
    // at full level saturates at 255 and negative ones draw nothing.
    const Case cases[] = {
        {0, body, 255},     {0, band, 0},         {0, slashEnd, 255}, {0, wave2, 0},       {0, wave3, 0},
        {0.025, band, 128}, {0.025, slashEnd, 0}, {0.05, band, 255},  {0.05, slashEnd, 0}, {0.5, wave2, 130},
        {0.5, wave3, 0},    {1.0, wave2, 255},    {1.0, wave3, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.value << " at " << gfx::toString(c.point));
        gfx::ImageRef image = QVVolumeAnimation::imageOfVolumeSliderWithValue(c.value, std::nullopt);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 208);
        EXPECT_EQ(image->size(), (gfx::Size{104, 104}));
        // Points become pixels at scale 2, cut to whole numbers: wave2's 78.7, 45.9 reads pixel
        // 157, 91.
        auto pixel = image->pixelAt(int(c.point.x * 2), int(c.point.y * 2));
        EXPECT_NEAR(pixel[3], c.alpha, 3);
        // Mid grey, premultiplied.
        EXPECT_NEAR(pixel[0], pixel[3] / 2, 2);
    }
}

class ControlsVolumeAnimationGolden : public testing::Test {
  protected:
    void SetUp() override { testsupport::resetMainScreen(); }
};

TEST_F(ControlsVolumeAnimationGolden, MatchesTheCommittedPictures) {
    const struct {
        double value;
        const char* name;
    } levels[] = {{0, "0"},     {0.025, "0.025"}, {0.05, "0.05"}, {0.08, "0.08"},
                  {0.1, "0.1"}, {0.5, "0.5"},     {1.0, "1.0"}};
    const struct {
        std::optional<gfx::Color> color;
        const char* name;
    } colours[] = {{gfx::Color::rgba(0.1, 0.3, 0.9), "blue"}, {std::nullopt, "nocolour"}};
    for (const auto& colour : colours)
        for (const auto& level : levels) {
            // The name picks the committed picture, for example speaker-blue-0.025. Levels carry
            // their own text so that number formatting cannot change it.
            std::string name = std::string("speaker-") + colour.name + "-" + level.name;
            SCOPED_TRACE(name);
            gfx::ImageRef image = QVVolumeAnimation::imageOfVolumeSliderWithValue(level.value, colour.color);
            EXPECT_TRUE(testsupport::matchesGolden(image, "controls", name));
        }
}

} // namespace
