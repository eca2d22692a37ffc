/*
 * Checks the rectangle and affine transform arithmetic with plain numbers. Rect cases compare
 * exactly, while results that go through a rotation or its inverse are compared within 1e-12,
 * since sine and cosine are rounded. The transform test builds on itself: the scale-then-translate
 * transform is reused under a rotation for the inverse checks.
 */
#include "platform/graphics/Geometry.h"

#include <gtest/gtest.h>

using namespace gfx;

namespace {

void expectNear(const AffineTransform& t, const AffineTransform& u) {
    EXPECT_NEAR(t.a, u.a, 1e-12);
    EXPECT_NEAR(t.b, u.b, 1e-12);
    EXPECT_NEAR(t.c, u.c, 1e-12);
    EXPECT_NEAR(t.d, u.d, 1e-12);
    EXPECT_NEAR(t.tx, u.tx, 1e-12);
    EXPECT_NEAR(t.ty, u.ty, 1e-12);
}

} // namespace

TEST(GraphicsGeometry, ContainsCountsLeftAndTopEdgesOnly) {
    struct Case {
        Rect rect;
        Point p;
        bool inside;
    } cases[] = {
        {{10, 20, 30, 40}, {10, 20}, true},         // top-left corner
        {{10, 20, 30, 40}, {39.999, 59.999}, true}, // just inside bottom-right
        {{10, 20, 30, 40}, {40, 30}, false},        // right edge
        {{10, 20, 30, 40}, {20, 60}, false},        // bottom edge
        {{10, 20, 30, 40}, {9.999, 30}, false},     // left of it
        {{40, 60, -30, -40}, {10, 20}, true},       // negative size: same area
        {{40, 60, -30, -40}, {40, 60}, false},      {{0, 0, 0, 10}, {0, 5}, false}, // empty
    };
    // A negative size extends left and up from the origin, so {40, 60, -30, -40} covers x 10..40,
    // y 20..60 and follows the same edge rule as its standardised form.
    for (const Case& c : cases)
        EXPECT_EQ(c.rect.contains(c.p), c.inside) << toString(c.rect) << " " << toString(c.p);
}

TEST(GraphicsGeometry, StandardiseUnionIntersectionAndIntegral) {
    EXPECT_EQ(Rect(40, 60, -30, -40).standardized(), Rect(10, 20, 30, 40));
    // The union spans x 0..25 and y -5..10. The null rect in the next line adds nothing, so it can
    // serve as the start value when joining rects.
    EXPECT_EQ(Rect(0, 0, 10, 10).unionWith(Rect(20, -5, 5, 5)), Rect(0, -5, 25, 15));
    EXPECT_EQ(Rect::null().unionWith(Rect(1, 2, 3, 4)), Rect(1, 2, 3, 4));
    EXPECT_EQ(Rect(0, 0, 10, 10).intersection(Rect(5, 5, 10, 10)), Rect(5, 5, 5, 5));
    // Rects that do not meet give the null rect, which is tested with isNull() and not by a zero
    // size.
    EXPECT_TRUE(Rect(0, 0, 10, 10).intersection(Rect(20, 20, 1, 1)).isNull());
    EXPECT_EQ(Rect(0.5, -0.5, 10, 10.2).integral(), Rect(0, -1, 11, 11));
    // The negative width is resolved first: x 0.25..1.25 grows to 0..2 and y 2.75..3.25 to 2..4.
    EXPECT_EQ(Rect(1.25, 2.75, -1, 0.5).integral(), Rect(0, 2, 2, 2));
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(2, 3), Rect(2, 3, 6, 4));
}

TEST(GraphicsGeometry, TransformConcatOrderInvertAndApply) {
    // Scale first, then translate: (1, 1) → (2, 3) → (12, 23).
    AffineTransform t = AffineTransform::makeScale(2, 3).concat(AffineTransform::makeTranslation(10, 20));
    EXPECT_EQ(t.apply(Point{1, 1}), (Point{12, 23}));
    AffineTransform u = AffineTransform::makeTranslation(10, 20).concat(AffineTransform::makeScale(2, 3));
    // In the other order the translation is scaled too: (1, 1) → (11, 21) → (22, 63).
    EXPECT_EQ(u.apply(Point{1, 1}), (Point{22, 63}));

    AffineTransform r = AffineTransform::makeRotation(0.7).concat(t);
    expectNear(r.concat(r.inverted()), AffineTransform::identity());
    Point back = r.inverted().apply(r.apply(Point{3, -4}));
    EXPECT_NEAR(back.x, 3, 1e-12);
    EXPECT_NEAR(back.y, -4, 1e-12);

    AffineTransform singular = AffineTransform::makeScale(0, 1);
    // A transform without an inverse comes back unchanged, so a caller cannot tell from the result
    // alone that inversion failed.
    EXPECT_EQ(singular.inverted(), singular);

    // Bounding box of a rotated rect.
    Rect box = AffineTransform::makeRotation(M_PI / 2).apply(Rect(0, 0, 10, 20));
    // A quarter turn maps (x, y) to (-y, x), so x runs from -20 to 0, y from 0 to 10, and the
    // sides swap.
    EXPECT_NEAR(box.origin.x, -20, 1e-12);
    EXPECT_NEAR(box.origin.y, 0, 1e-12);
    EXPECT_NEAR(box.size.width, 20, 1e-12);
    EXPECT_NEAR(box.size.height, 10, 1e-12);
}
