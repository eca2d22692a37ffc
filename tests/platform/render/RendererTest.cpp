/*
 * Probes single pixels of rendered views and screens, where the expected colour can be worked out
 * by hand. The first tests pass a loose view tree to Renderer::renderView and check layering,
 * clipping, opacity, transforms and a transition. The later ones share a fixture with a white
 * window and a red box, and drive a Renderer over the whole screen to check which frames are
 * drawn, how much of them is redrawn and how windows stack. Tests that involve time move the
 * fixture's virtual clock themselves, so each sampled moment is exact.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestSupport.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/CairoPixels.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/DisplayTracker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using namespace render;
using gfx::Color;
using gfx::Rect;
using render::testing::pixelAtPoint;
using render::testing::solidImage;

namespace {

using Rgba = std::array<int, 4>;

::testing::AssertionResult near(Rgba actual, Rgba expected, int tolerance = 2) {
    // Alpha is compared like the colours. The tolerance absorbs rounding, such as half of 255
    // ending up as 127 or 128, and the first channel outside it reports the whole pixel.
    for (int c = 0; c < 4; ++c)
        if (std::abs(actual[c] - expected[c]) > tolerance)
            return ::testing::AssertionFailure() << "got (" << actual[0] << ", " << actual[1] << ", "
                                                 << actual[2] << ", " << actual[3] << ")";
    return ::testing::AssertionSuccess();
}

std::shared_ptr<ui::View> coloured(Rect frame, Color color) {
    auto v = std::make_shared<ui::View>(frame);
    v->setBackgroundColor(color);
    return v;
}

class RenderViewTest : public render::testing::RenderTest {};

} // namespace

// The sample points tell the layers apart. The blue band covers y 15 to 25 across the full width,
// so (20, 10) sees the image, (20, 20) the band, and (1, 20) lies on the band as well as within
// the 4 point border, which must win.
TEST_F(RenderViewTest, BorderLiesAboveContentAndSubviewsAndCornersClip) {
    auto root = std::make_shared<ui::ImageView>(Rect{0, 0, 40, 40});
    root->setImage(solidImage(4, 4, {0, 255, 0, 255}));
    root->layer().setCornerRadius(10);
    root->layer().setBorderWidth(4);
    root->layer().setBorderColor(Color::rgba(1, 0, 0));
    root->setClipsToBounds(true);
    root->addSubview(coloured({0, 15, 40, 10}, Color::rgba(0, 0, 1)));
    auto image = Renderer::renderView(*root, 2);
    ASSERT_TRUE(image);
    EXPECT_TRUE(near(pixelAtPoint(*image, 20, 10), {0, 255, 0, 255})) << "content";
    EXPECT_TRUE(near(pixelAtPoint(*image, 20, 1), {255, 0, 0, 255})) << "border over the image";
    EXPECT_TRUE(near(pixelAtPoint(*image, 1, 20), {255, 0, 0, 255})) << "border over the subview";
    EXPECT_TRUE(near(pixelAtPoint(*image, 20, 20), {0, 0, 255, 255})) << "subview over the content";
    // The corner's arc is centred at (10, 10) with radius 10. This point is about 13.4 away from
    // that centre, so it lies outside and must stay fully transparent.
    EXPECT_EQ(pixelAtPoint(*image, 0.5, 0.5)[3], 0) << "rounded corner cut away";
}

TEST_F(RenderViewTest, RoundedBackgroundWithoutClippingLetsSubviewsOverhang) {
    auto root = std::make_shared<ui::View>(Rect{0, 0, 60, 60});
    auto box = coloured({10, 10, 40, 40}, Color::rgba(0, 0, 1));
    box->layer().setCornerRadius(10);
    // In the root this child covers 0 to 15 on both axes, while the box starts at 10. The point
    // (2, 2) probed below is thus outside the box and coloured only if the child is not clipped.
    box->addSubview(coloured({-10, -10, 15, 15}, Color::rgba(1, 1, 0)));
    root->addSubview(box);
    auto image = Renderer::renderView(*root, 2);
    // About 12 points from the arc's centre at (40, 40), beyond the radius of 10. The root has no
    // background, so nothing else can give this pixel any alpha.
    EXPECT_EQ(pixelAtPoint(*image, 48.5, 48.5)[3], 0) << "the background's own corner is round";
    EXPECT_TRUE(near(pixelAtPoint(*image, 2, 2), {255, 255, 0, 255})) << "the child sticks out unclipped";
}

TEST_F(RenderViewTest, GroupOpacityAndZPositionAndTransformAboutTheCentre) {
    auto root = std::make_shared<ui::View>(Rect{0, 0, 100, 100});
    auto group = std::make_shared<ui::View>(Rect{0, 0, 40, 40});
    // Were the opacity applied to each child instead, their overlap would have an alpha of 1 - 0.5
    // × 0.5 = 0.75, about 191, and not the 128 expected below.
    group->setAlpha(0.5);
    group->addSubview(coloured({0, 0, 30, 30}, Color::rgba(1, 0, 0)));
    group->addSubview(coloured({10, 10, 30, 30}, Color::rgba(1, 0, 0)));
    root->addSubview(group);

    auto lifted = coloured({50, 0, 20, 20}, Color::rgba(0, 0, 1));
    // The green view is added afterwards and would cover x 60 to 70 by subview order. The z
    // position has to outrank that order.
    lifted->layer().setZPosition(1);
    root->addSubview(lifted);
    root->addSubview(coloured({60, 0, 20, 20}, Color::rgba(0, 1, 0)));

    auto scaled = coloured({40, 40, 20, 20}, Color::black());
    scaled->setTransform(gfx::AffineTransform::makeScale(2, 2));
    root->addSubview(scaled);

    auto image = Renderer::renderView(*root, 2);
    // The overlap of two opaque children is as see-through as either alone: alpha applies to the group.
    EXPECT_TRUE(near(pixelAtPoint(*image, 20, 20), {255, 0, 0, 128}));
    // pixelAtPoint undoes the premultiplication, so half transparent red reads as full red with
    // alpha 128.
    EXPECT_TRUE(near(pixelAtPoint(*image, 5, 5), {255, 0, 0, 128}));
    EXPECT_TRUE(near(pixelAtPoint(*image, 65, 10), {0, 0, 255, 255})) << "higher z drawn on top";
    EXPECT_TRUE(near(pixelAtPoint(*image, 75, 10), {0, 255, 0, 255}));
    EXPECT_EQ(pixelAtPoint(*image, 31, 50)[3], 255) << "scaled about its centre to 30..70";
    // With the two points around it this pins down the origin of the scale. Scaled about its top
    // left corner the square would span 40 to 80, leaving (31, 50) empty and filling (50, 71).
    EXPECT_EQ(pixelAtPoint(*image, 50, 69)[3], 255);
    EXPECT_EQ(pixelAtPoint(*image, 50, 71)[3], 0);
}

TEST_F(RenderViewTest, CrossDissolveBlendsOldAndNewLook) {
    Renderer renderer(ui::Application::shared(), ui::Screen::main(),
                      base::RunLoop::main().clock()); // provides the transition's snapshot
    auto root = std::make_shared<ui::View>(Rect{0, 0, 20, 20});
    auto cover = std::make_shared<ui::ImageView>(Rect{0, 0, 20, 20});
    cover->setImage(solidImage(2, 2, {255, 0, 0, 255}));
    root->addSubview(cover);
    const double start = now();
    ui::View::transition(
        cover, 1.0, ui::AnimationOption::TransitionCrossDissolve | ui::AnimationOption::CurveLinear, [&] {
            // The new image is set at once, yet the case at time 0 still expects red: the old look
            // has to come from the snapshot, which is why the renderer exists before the
            // transition starts.
            cover->setImage(solidImage(2, 2, {0, 0, 255, 255}));
        });
    struct Case {
        double at;
        Rgba expected;
    };
    // The times count from the start of the transition and must rise, since the clock is run
    // forward from one to the next. Linear over one second, 0.5 is an even mix of red and blue
    // that stays opaque, and 1.5 is past the end.
    for (const Case c :
         {Case{0, {255, 0, 0, 255}}, Case{0.5, {128, 0, 128, 255}}, Case{1.5, {0, 0, 255, 255}}}) {
        runUntil(start + c.at);
        auto image = Renderer::renderView(*root, 1);
        EXPECT_TRUE(near(pixelAtPoint(*image, 10, 10), c.expected)) << "at " << c.at;
    }
}

namespace {

// Puts a red box, x and y 100 to 150, on a white window, so a pixel shows at once whether the box
// is there.
class RenderScreenTest : public render::testing::RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(Color::white());
        window->makeKeyAndVisible();
        box = coloured({100, 100, 50, 50}, Color::rgba(1, 0, 0));
        window->addSubview(box);
    }
    void TearDown() override {
        // Undoes the set-up in reverse: the window leaves the screen before the base fixture is
        // torn down.
        window->setHidden(true);
        RenderTest::TearDown();
    }
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> box;
};

} // namespace

TEST_F(RenderScreenTest, StillScreenCostsNothingAndSmallChangesRedrawOnlyTheirRegion) {
    Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    ASSERT_TRUE(renderer.renderIfNeeded());
    auto first = renderer.screenImage();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixelWidth(), 750);
    EXPECT_EQ(first->pixelHeight(), 1334);
    EXPECT_TRUE(near(pixelAtPoint(*first, 120, 120), {255, 0, 0, 255}));

    const uint64_t frames = renderer.framesDrawn();
    // A second passes without any view changing. Time alone must not cause a frame.
    runUntil(now() + 1);
    EXPECT_FALSE(renderer.renderIfNeeded());
    EXPECT_EQ(renderer.framesDrawn(), frames);

    // A move damages where the box was and where it is now, nothing else.
    box->setCenter({200, 300});
    ASSERT_TRUE(renderer.renderIfNeeded());
    double area = 0;
    for (const auto& r : renderer.lastRedrawnRects())
        area += r.width() * r.height();
    // The rectangles are in pixels. The box is 100 by 100 pixels, so its old and new places take
    // about 20,000, while the limit is roughly 50,000: room for some margin, but far below a full
    // redraw. Overlapping rectangles count twice, which can only make the check stricter.
    EXPECT_LT(area, 0.05 * 750 * 1334);
    auto partial = renderer.screenImage();
    EXPECT_TRUE(near(pixelAtPoint(*partial, 120, 120), {255, 255, 255, 255})) << "old place erased";
    EXPECT_TRUE(near(pixelAtPoint(*partial, 200, 300), {255, 0, 0, 255}));

    Renderer fresh(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    fresh.renderAll();
    // Compared byte for byte, without tolerance. The second renderer has no earlier frame to build
    // on, so anything left over from the first one's previous frame would show up here.
    EXPECT_EQ(fresh.screenImage()->pixels(), partial->pixels()) << "the partial frame equals a full one";
}

TEST_F(RenderScreenTest, WindowsStackByLevelAndLayerAnimationsShow) {
    auto alert = std::make_shared<ui::Window>(Rect{0, 0, 375, 667});
    alert->setWindowLevel(ui::WindowLevel::Alert);
    // The alert window covers the screen, but its content ends at y 200. The box's window must
    // still be visible below that.
    alert->addSubview(coloured({0, 0, 375, 200}, Color::rgba(0, 0, 1)));
    alert->makeKeyAndVisible();
    window->makeKeyAndVisible(); // shown later, but of a lower level

    auto dance = ui::BasicAnimation::animationWithKeyPath("position");
    dance->setFromValue(gfx::Point{125 - 30, 425 - 30});
    dance->setToValue(gfx::Point{125 + 30, 425 + 30});
    dance->setDuration(0.05);
    dance->setAutoreverses(true);
    dance->setRepeatCount(16);
    // The model position lies midway between the animation's ends. The animation changes where the
    // box is shown and not this value, so the box returns here afterwards.
    box->setCenter({125, 425});
    box->layer().addAnimation(dance, "position");
    const double start = now();

    Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    runUntil(start + 0.05); // the far end of the first swing
    renderer.renderIfNeeded();
    auto image = renderer.screenImage();
    EXPECT_TRUE(near(pixelAtPoint(*image, 100, 100), {0, 0, 255, 255})) << "the alert window is in front";
    EXPECT_TRUE(near(pixelAtPoint(*image, 175, 475), {255, 0, 0, 255})) << "drawn where the animation has it";
    // Inside the box at its model place, 100 to 150 by 400 to 450, but outside the animated one,
    // 130 to 180 by 430 to 480. White proves that the box is not drawn at both.
    EXPECT_TRUE(near(pixelAtPoint(*image, 105, 405), {255, 255, 255, 255}));

    // Sixteen repeats of 0.05 seconds there and 0.05 back take 1.6 seconds, so the animation is
    // over by now.
    runUntil(start + 1.7);
    renderer.renderIfNeeded();
    image = renderer.screenImage();
    EXPECT_TRUE(near(pixelAtPoint(*image, 125, 425), {255, 0, 0, 255})) << "back at the model place";
    // The fixture's teardown hides its own window and knows nothing of this one.
    alert->setHidden(true);
}
