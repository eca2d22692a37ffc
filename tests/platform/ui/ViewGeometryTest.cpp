/*
 * Pins down how frame, bounds, center and transform depend on one another, and what follows from
 * that for converting points, autoresizing and layer key paths. Most tests build a small view
 * tree, change one property and read the others back. Table cases run on fresh views, so no case
 * inherits geometry from the one before. Values that pass through a transform are compared with a
 * tolerance, while those that must not drift are compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "UiTestSupport.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace ui;
using gfx::AffineTransform;
using gfx::Point;
using gfx::Rect;

namespace {

// Compares the four numbers one by one and prints the whole rectangle on a mismatch, so a failure
// shows which side moved and where the rest ended up.
void expectRectNear(const Rect& actual, const Rect& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance) << gfx::toString(actual);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance) << gfx::toString(actual);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance) << gfx::toString(actual);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance) << gfx::toString(actual);
}

class UiGeometryTest : public ui::testing::VirtualTimeTest {};

struct FrameCase {
    const char* name;
    AffineTransform transform;
    Rect frameSet;  // set after the transform
    Rect bounds;    // expected bounds
    Point center;   // expected center
    Rect frameRead; // expected frame read back
};

// Setting a frame puts the center in its middle and takes the bounds size back through the inverse
// transform. A 100 by 50 frame under a quarter turn therefore needs bounds of 50 by 100. A
// negative size is flipped first: (50, 50, -20, -10) becomes (30, 40, 20, 10) with its center at
// (40, 45).
TEST_F(UiGeometryTest, FrameBoundsCenterUnderTransforms) {
    const FrameCase cases[] = {
        {"identity", {}, {10, 20, 30, 40}, {0, 0, 30, 40}, {25, 40}, {10, 20, 30, 40}},
        {"scale 0.5",
         AffineTransform::makeScale(0.5, 0.5),
         {0, 0, 100, 100},
         {0, 0, 200, 200},
         {50, 50},
         {0, 0, 100, 100}},
        {"scale 2",
         AffineTransform::makeScale(2, 2),
         {10, 10, 60, 40},
         {0, 0, 30, 20},
         {40, 30},
         {10, 10, 60, 40}},
        {"rotation 90",
         AffineTransform::makeRotation(std::numbers::pi / 2),
         {0, 0, 100, 50},
         {0, 0, 50, 100},
         {50, 25},
         {0, 0, 100, 50}},
        {"negative size standardised", {}, {50, 50, -20, -10}, {0, 0, 20, 10}, {40, 45}, {30, 40, 20, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 1 by 1 start matches no case, so the bounds read back must come from setFrame.
        auto v = std::make_shared<View>(Rect{0, 0, 1, 1});
        v->setTransform(c.transform);
        // The frame has to follow the transform, since the bounds are worked out from the
        // transform in force at that moment.
        v->setFrame(c.frameSet);
        expectRectNear(v->bounds(), c.bounds);
        EXPECT_NEAR(v->center().x, c.center.x, 1e-9);
        EXPECT_NEAR(v->center().y, c.center.y, 1e-9);
        expectRectNear(v->frame(), c.frameRead);
    }
}

// A view moved by its own frame, offset, thousands of times (a drag's pan
// events) keeps its bounds exactly, plain or scaled.
TEST_F(UiGeometryTest, FrameOfTheSameSizeOnlyMovesTheView) {
    // At 0.7 and 1.1 the frame size is a rounded product, so dividing it back on each of the 2000
    // moves could let the bounds creep.
    for (double scale : {1.0, 0.7, 1.1}) {
        SCOPED_TRACE(scale);
        auto v = std::make_shared<View>(Rect{0, 0, 175, 175});
        v->setTransform(AffineTransform::makeScale(scale, scale));
        v->setCenter({188, 334});
        for (int i = 0; i < 2000; ++i)
            v->setFrame(v->frame().offsetBy(0.1, i < 1000 ? 0.3 : -0.3));
        EXPECT_EQ(v->bounds(), (Rect{0, 0, 175, 175})) << gfx::toString(v->bounds());
        // 2000 steps of 0.1 carry x from 188 to 388, while y climbs 0.3 a thousand times and comes
        // back down. The center adds up rounding on the way, hence the tolerance here and the
        // exact test on the bounds.
        EXPECT_NEAR(v->center().x, 388, 1e-6);
        EXPECT_NEAR(v->center().y, 334, 1e-6);
    }
}

TEST_F(UiGeometryTest, TransformAfterFrameChangesFrameOnlyAndBoundsGrowAboutCenter) {
    auto v = std::make_shared<View>(Rect{0, 0, 100, 100});
    v->setTransform(AffineTransform::makeScale(2, 2));
    // Doubling works about the center (50, 50), so each edge moves out by 50 and the origin lands
    // at -50.
    expectRectNear(v->frame(), {-50, -50, 200, 200});
    expectRectNear(v->bounds(), {0, 0, 100, 100});

    v->setTransform({});
    v->setBounds({0, 0, 50, 20});
    // New bounds leave the center alone: a 50 by 20 view around (50, 50) has its corner at (25,
    // 40).
    EXPECT_EQ(v->center(), (Point{50, 50}));
    expectRectNear(v->frame(), {25, 40, 50, 20});

    v->layer().setAnchorPoint({0, 0});
    expectRectNear(v->frame(), {50, 50, 50, 20}); // position now names the top-left corner
}

TEST_F(UiGeometryTest, NonFiniteValuesAreIgnored) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    // One bad component rejects the whole rectangle; the finite parts are not applied either.
    v->setFrame({NAN, 0, 10, 10});
    v->setCenter({INFINITY, 0});
    v->setAlpha(NAN);
    v->setTransform({NAN, 0, 0, 1, 0, 0});
    expectRectNear(v->frame(), {0, 0, 10, 10});
    EXPECT_EQ(v->alpha(), 1);
    EXPECT_TRUE(v->transform().isIdentity());
}

TEST_F(UiGeometryTest, ConvertPointsAndRects) {
    // The worked example: superview 80×40, subview scaled 2 then framed (10, 10, 60, 40).
    auto parent = std::make_shared<View>(Rect{0, 0, 80, 40});
    auto sub = std::make_shared<View>(Rect{0, 0, 1, 1});
    parent->addSubview(sub);
    sub->setTransform(AffineTransform::makeScale(2, 2));
    sub->setFrame({10, 10, 60, 40});

    // Going in subtracts the frame's origin and divides by the scale: (60 - 10) / 2 is 25 and (20
    // - 10) / 2 is 5.
    Point inSub = sub->convertPointFromView({60, 20}, parent.get());
    EXPECT_NEAR(inSub.x, 25, 1e-9);
    EXPECT_NEAR(inSub.y, 5, 1e-9);
    Point back = sub->convertPointToView({25, 5}, parent.get());
    EXPECT_NEAR(back.x, 60, 1e-9);
    EXPECT_NEAR(back.y, 20, 1e-9);
    expectRectNear(sub->convertRectToView(sub->bounds(), parent.get()), {10, 10, 60, 40});

    // A scrolled container (bounds origin moved) and a sibling branch.
    auto scroller = std::make_shared<View>(Rect{100, 0, 100, 100});
    // A bounds origin of 50 shows content from y = 50 at the top edge, so the inner view placed at
    // (0, 50) appears at the scroller's top-left corner, (100, 0) in the parent.
    scroller->setBounds({0, 50, 100, 100});
    parent->addSubview(scroller);
    auto inner = std::make_shared<View>(Rect{0, 50, 10, 10});
    scroller->addSubview(inner);
    // The parent sits at the origin, so converting to null gives the same numbers as converting to
    // the parent.
    EXPECT_EQ(inner->convertPointToView({0, 0}, nullptr), (Point{100, 0}));
    EXPECT_EQ(inner->convertPointFromView({100, 0}, nullptr), (Point{0, 0}));
    // Between branches the point climbs to the shared parent as (100, 0) and then goes down into
    // the scaled view, giving (45, -5).
    Point across = inner->convertPointToView({0, 0}, sub.get());
    Point expected = sub->convertPointFromView({100, 0}, parent.get());
    EXPECT_NEAR(across.x, expected.x, 1e-9);
    EXPECT_NEAR(across.y, expected.y, 1e-9);
}

TEST_F(UiGeometryTest, ConvertBetweenWindowsGoesThroughTheScreen) {
    auto a = std::make_shared<Window>(Rect{0, 0, 100, 100});
    auto b = std::make_shared<Window>(Rect{50, 60, 100, 100});
    auto inB = std::make_shared<View>(Rect{10, 10, 20, 20});
    b->addSubview(inB);
    // The window's offset is added to the view's own: 50 + 10 and 60 + 10.
    EXPECT_EQ(inB->convertPointToView({0, 0}, a.get()), (Point{60, 70}));
    EXPECT_EQ(inB->screenRect(), (Rect{60, 70, 20, 20}));
    // A view in no window has no place on the screen, so the result is empty rather than a zero
    // rectangle.
    EXPECT_FALSE(std::make_shared<View>(Rect{0, 0, 5, 5})->screenRect().has_value());
}

struct AutoresizeCase {
    const char* name;
    unsigned mask;
    Rect expected;
};

// Flexible parts share the growth in proportion to their old size, and fixed parts keep theirs.
// Left and right margins of 10 and 60 split the extra 100 points, so the left one becomes 10 + 100
// * 10 / 70, about 24.3. Top margin and height fill 60 points that grow to 260, so both are
// multiplied by 260 / 60.
TEST_F(UiGeometryTest, AutoresizingWhenSuperviewBoundsChange) {
    // Parent grows from 100×100 to 200×300; the child starts at (10, 20, 30, 40),
    // so its right margin is 60 and its bottom margin 40.
    const AutoresizeCase cases[] = {
        {"none", Autoresizing::None, {10, 20, 30, 40}},
        {"flexible width and height (18)",
         Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight,
         {10, 20, 130, 240}},
        {"flexible left margin", Autoresizing::FlexibleLeftMargin, {110, 20, 30, 40}},
        {"flexible left and right share by size",
         Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin,
         {10 + 100.0 * 10 / 70, 20, 30, 40}},
        {"flexible top and height, fixed bottom",
         Autoresizing::FlexibleTopMargin | Autoresizing::FlexibleHeight,
         {10, 20 * 260.0 / 60, 30, 40 * 260.0 / 60}},
        {"flexible bottom margin", Autoresizing::FlexibleBottomMargin, {10, 20, 30, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = std::make_shared<View>(Rect{0, 0, 100, 100});
        auto child = std::make_shared<View>(Rect{10, 20, 30, 40});
        child->setAutoresizingMask(c.mask);
        // The child joins at the old size, so the parent's later growth is what its mask responds
        // to.
        parent->addSubview(child);
        parent->setFrame({0, 0, 200, 300});
        expectRectNear(child->frame(), c.expected, 1e-9);
    }
}

TEST_F(UiGeometryTest, AutoresizingOffLeavesSubviewsAndOriginChangeDoesNotResize) {
    auto parent = std::make_shared<View>(Rect{0, 0, 100, 100});
    auto child = std::make_shared<View>(Rect{0, 0, 100, 100});
    // 18 is flexible width and height together, a mask that would follow the parent if resizing
    // took place.
    child->setAutoresizingMask(18);
    parent->addSubview(child);
    parent->setBounds({30, 30, 100, 100}); // same size: nothing to resize
    expectRectNear(child->frame(), {0, 0, 100, 100});
    // The size really changes this time, so the switch alone keeps the child as it was.
    parent->setAutoresizesSubviews(false);
    parent->setFrame({0, 0, 50, 50});
    expectRectNear(child->frame(), {0, 0, 100, 100});
}

struct ScaleCase {
    double sx, sy;
    double scale, scaleX;
};

TEST_F(UiGeometryTest, TransformScaleKeyPathAveragesThreeAxes) {
    const ScaleCase cases[] = {
        {1, 1, 1, 1},
        {0.5, 0.5, 2.0 / 3, 0.5}, // z stays 1: (0.5 + 0.5 + 1) / 3
        {2, 2, 5.0 / 3, 2},
        {2, 1, 4.0 / 3, 2},
    };
    for (const auto& c : cases) {
        auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
        v->setTransform(AffineTransform::makeScale(c.sx, c.sy));
        // The plain scale path takes in the untouched z axis: scales of 2 and 1 give (2 + 1 + 1) /
        // 3, while the x path gives 2.
        EXPECT_NEAR(*v->layer().valueForKeyPath("transform.scale"), c.scale, 1e-12) << c.sx << "," << c.sy;
        EXPECT_NEAR(*v->layer().valueForKeyPath("transform.scale.x"), c.scaleX, 1e-12);
    }
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    // An unknown path yields an empty value, not zero.
    EXPECT_FALSE(v->layer().valueForKeyPath("transform.nonsense").has_value());
}

} // namespace
