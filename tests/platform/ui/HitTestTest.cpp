/*
 * Checks which view a point lands on. The fixture builds a root with two overlapping children, and
 * the tests then change flags, order, transforms, animations or the hierarchy and ask hitTest
 * again, mostly through the root. A null event is passed throughout, as the answers depend on
 * geometry and view state alone.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace ui;
using gfx::Point;
using gfx::Rect;

namespace {

// A carrier that counts a point as inside only when a subview would take it.
class PassThroughView : public View {
  public:
    using View::View;
    // Puts the point into each subview's own coordinates and runs a full hitTest there, so a
    // subview that is hidden or too transparent doesn't make the carrier catch the point.
    bool pointInside(Point p, const Event* e) override {
        for (const auto& sub : subviews())
            if (sub->hitTest(convertPointToView(p, sub.get()), e))
                return true;
        return false;
    }
};

class UiHitTest : public ui::testing::VirtualTimeTest {
  protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        root = std::make_shared<View>(Rect{0, 0, 300, 300});
        a = std::make_shared<View>(Rect{0, 0, 100, 100});
        // Overlaps a in the square from 50 to 100 and is added after it, so b is in front there.
        b = std::make_shared<View>(Rect{50, 50, 100, 100});
        root->addSubview(a);
        root->addSubview(b);
    }
    std::shared_ptr<View> root, a, b;
};

TEST_F(UiHitTest, FlagsAndAlphaBoundary) {
    struct Case {
        const char* name;
        std::function<void(View&)> change;
        bool hitsChild;
    };
    const Case cases[] = {
        {"plain", [](View&) {}, true},
        {"hidden", [](View& v) { v.setHidden(true); }, false},
        {"interaction off", [](View& v) { v.setUserInteractionEnabled(false); }, false},
        {"alpha 0.01", [](View& v) { v.setAlpha(0.01); }, false},
        {"alpha 0.011", [](View& v) { v.setAlpha(0.011); }, true},
        {"alpha 0", [](View& v) { v.setAlpha(0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = std::make_shared<View>(Rect{0, 0, 100, 100});
        auto child = std::make_shared<View>(Rect{10, 10, 20, 20});
        v->addSubview(child);
        // v has the same frame as a and lies in front of it, so when v is skipped the point falls
        // to a. It is removed after each case, or it would cover the next one's view.
        root->addSubview(v);
        c.change(*v);
        auto hit = root->hitTest({15, 15}, nullptr);
        // A skipped view takes its whole subtree with it.
        EXPECT_EQ(hit == child, c.hitsChild);
        if (!c.hitsChild) {
            EXPECT_EQ(hit, a);
        }
        v->removeFromSuperview();
    }
}

TEST_F(UiHitTest, FrontMostSiblingWinsAndZPositionDoesNotCount) {
    EXPECT_EQ(root->hitTest({75, 75}, nullptr), b);
    b->layer().setZPosition(-10);
    EXPECT_EQ(root->hitTest({75, 75}, nullptr), b);
    root->bringSubviewToFront(a);
    EXPECT_EQ(root->hitTest({75, 75}, nullptr), a);
    root->sendSubviewToBack(a);
    EXPECT_EQ(root->hitTest({75, 75}, nullptr), b);
    EXPECT_EQ(root->hitTest({10, 10}, nullptr), a);
    EXPECT_EQ(root->hitTest({250, 250}, nullptr), root);
}

TEST_F(UiHitTest, HalfOpenEdgesAndOverhangingSubviews) {
    auto overhang = std::make_shared<View>(Rect{250, 250, 100, 100}); // sticks out of root
    root->addSubview(overhang);
    EXPECT_EQ(root->hitTest({299, 299}, nullptr), overhang);
    // The right and bottom edges don't belong to a view: 299 is inside a width of 300, 300 is not,
    // while 0 is.
    EXPECT_EQ(root->hitTest({300, 300}, nullptr), nullptr);
    EXPECT_EQ(root->hitTest({320, 320}, nullptr), nullptr); // outside the parent: never hit
    EXPECT_EQ(root->hitTest({0, 0}, nullptr), a);
    EXPECT_TRUE(a->pointInside({99, 99}, nullptr));
    EXPECT_FALSE(a->pointInside({100, 100}, nullptr));
}

TEST_F(UiHitTest, TransformedViewsAreTestedInTheirOwnUnits) {
    auto scaled = std::make_shared<View>(Rect{0, 0, 1, 1});
    scaled->setTransform(gfx::AffineTransform::makeScale(0.5, 0.5));
    // The frame is set after the transform, so the bounds are worked out backwards from it: 100 /
    // 0.5 = 200.
    scaled->setFrame({200, 0, 100, 100}); // bounds 200×200
    root->addSubview(scaled);
    EXPECT_EQ(scaled->bounds(), (Rect{0, 0, 200, 200}));
    EXPECT_TRUE(scaled->pointInside({199, 199}, nullptr));
    // In the view's own units this is ((299 - 200) / 0.5, 99 / 0.5) = (198, 198), just inside the
    // bounds of 200.
    EXPECT_EQ(root->hitTest({299, 99}, nullptr), scaled);
    EXPECT_EQ(root->hitTest({250, 150}, nullptr), root);

    auto rotated = std::make_shared<View>(Rect{0, 200, 100, 20});
    rotated->setTransform(gfx::AffineTransform::makeRotation(1.5707963267948966));
    root->addSubview(rotated);
    // Turned upright about its centre (50, 210): now 20 wide and 100 tall.
    EXPECT_EQ(root->hitTest({50, 170}, nullptr), rotated);
    // Inside the frame as it was before the turn, but now 40 points left of the centre, where the
    // view reaches only 10.
    EXPECT_NE(root->hitTest({10, 210}, nullptr), rotated);
}

TEST_F(UiHitTest, PassThroughParentsOnlyCatchWhatTheirSubviewsTake) {
    auto window = std::make_shared<Window>(Rect{0, 0, 300, 300});
    EXPECT_EQ(window->hitTest({10, 10}, nullptr), nullptr); // windows start hidden
    window->setHidden(false);
    auto carrier = std::make_shared<PassThroughView>(Rect{0, 0, 300, 300});
    auto player = std::make_shared<View>(Rect{100, 100, 50, 50});
    carrier->addSubview(player);
    window->addSubview(carrier);
    EXPECT_EQ(window->hitTest({120, 120}, nullptr), player);
    EXPECT_EQ(window->hitTest({10, 10}, nullptr), window);
    EXPECT_FALSE(carrier->pointInside({10, 10}, nullptr));
    // 0.01 still counts as invisible, so the player stops taking points and the carrier lets them
    // through as well.
    player->setAlpha(0.01);
    EXPECT_FALSE(carrier->pointInside({120, 120}, nullptr));
}

TEST_F(UiHitTest, AnimatingViewsIgnoreTouchesUnlessAllowed) {
    View::animate(1, 0, AnimationOption::CurveLinear, [&] { a->setCenter({60, 60}); });
    EXPECT_EQ(root->hitTest({60, 60}, nullptr), b);
    // (20, 20) lies within a both before and after the move, so getting root shows that a is
    // skipped because it is animating, not because it has moved away.
    EXPECT_EQ(root->hitTest({20, 20}, nullptr), root);
    runUntil(1);
    EXPECT_EQ(root->hitTest({20, 20}, nullptr), a);
    View::animate(1, 0, AnimationOption::AllowUserInteraction, [&] { a->setAlpha(0.5); });
    EXPECT_EQ(root->hitTest({20, 20}, nullptr), a);
}

TEST_F(UiHitTest, HierarchyMovesAndRefusesCycles) {
    auto other = std::make_shared<View>(Rect{0, 0, 10, 10});
    other->addSubview(a); // taken from root
    EXPECT_EQ(a->superview(), other);
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{b}));
    // The chain is now other, a, root, b from the top down. That makes other an ancestor of b,
    // which is why adding it to b below would close a loop.
    a->addSubview(root); // root is not an ancestor of a: allowed
    EXPECT_TRUE(b->isDescendantOfView(other.get()));
    b->addSubview(other); // other is b's ancestor: refused
    EXPECT_EQ(other->superview(), nullptr);
    EXPECT_TRUE(b->isDescendantOfView(b.get()));
    b->setTag(7);
    EXPECT_EQ(other->viewWithTag(7), b);
    // Takes b along with it, so a is left with no subviews.
    root->removeFromSuperview();
    EXPECT_EQ(root->superview(), nullptr);
    EXPECT_TRUE(a->subviews().empty());
}

} // namespace
