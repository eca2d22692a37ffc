#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestSupport.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/render/LayerCache.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using namespace render;
using gfx::Color;
using gfx::Rect;

namespace {

// Counts how often its content is drawn.
class CountingView : public ui::View {
  public:
    using ui::View::View;
    void drawContent(gfx::DrawingContext& context, const ui::PresentationState& state) const override {
        ++draws;
        context.setFillColor(fill);
        context.fillRect(state.bounds.insetBy(4, 4));
    }
    Color fill = Color::rgba(0.2, 0.6, 0.9);
    mutable int draws = 0;
};

// The largest difference of any channel between two frames of the same size.
int largestDifference(const gfx::Image& a, const gfx::Image& b) {
    int worst = 0;
    for (size_t i = 0; i < a.pixels().size(); ++i)
        worst = std::max(worst, std::abs(int(a.pixels()[i]) - int(b.pixels()[i])));
    return worst;
}

// Share of the pixels in which some channel differs by more than `tolerance`.
double shareDiffering(const gfx::Image& a, const gfx::Image& b, int tolerance) {
    size_t differing = 0;
    for (size_t i = 0; i < a.pixels().size(); i += 4)
        for (size_t c = 0; c < 4; ++c)
            if (std::abs(int(a.pixels()[i + c]) - int(b.pixels()[i + c])) > tolerance) {
                ++differing;
                break;
            }
    return double(differing) / double(a.pixels().size() / 4);
}

class CompositorTest : public render::testing::RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(Color::rgba(0.1, 0.2, 0.3));
        window->makeKeyAndVisible();
        makeCard();
    }
    void TearDown() override {
        window->setHidden(true);
        RenderTest::TearDown();
    }
    void makeCard() {
        if (card)
            card->removeFromSuperview();
        card = std::make_shared<ui::View>(Rect{40, 100, 120, 90});
        card->setBackgroundColor(Color::rgba(0.9, 0.8, 0.2));
        card->layer().setCornerRadius(14);
        card->layer().setBorderWidth(1.5);
        card->setClipsToBounds(true);
        inner = std::make_shared<CountingView>(Rect{10, 10, 60, 40});
        card->addSubview(inner);
        title = std::make_shared<ui::Label>(Rect{10, 55, 100, 20});
        title->setText("Kept once");
        card->addSubview(title);
        window->addSubview(card);
    }
    // Draws what changed, as the window does once per loop turn, until nothing is left to draw.
    void settle(Renderer& renderer) {
        for (int i = 0; i < 4 && renderer.renderIfNeeded(); ++i) {
        }
    }
    // What a renderer that keeps nothing draws of the screen now.
    gfx::ImageRef fresh() {
        Renderer r(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
        r.setKeepsPictures(false);
        r.renderAll();
        return r.screenImage();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> card;
    std::shared_ptr<CountingView> inner;
    std::shared_ptr<ui::Label> title;
};

} // namespace

TEST_F(CompositorTest, MovedSubtreeIsCompositedFromItsPictureAndRestsExactlyAsDrawnAfresh) {
    Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    renderer.renderAll();
    card->setCenter({101, 146}); // seen unchanged a second time: now it is kept
    settle(renderer);
    ASSERT_GT(renderer.keptPictures().pictureCount(), 0u);

    // Off the pixel grid the picture is placed on the nearest pixel while it moves and drawn
    // once more where it comes to rest.
    struct Step {
        gfx::Point center;
        const char* what;
        int drawnAtRest;
    };
    for (const Step step :
         {Step{{150, 300}, "whole pixels", 0}, Step{{170.3, 420.7}, "a fraction of a pixel", 1},
          Step{{90.25, 250.5}, "a half point", 1}}) {
        const int drawn = inner->draws;
        card->setCenter(step.center);
        ASSERT_TRUE(renderer.renderIfNeeded());
        EXPECT_EQ(inner->draws, drawn) << step.what << ": moving redraws nothing inside";
        settle(renderer);
        EXPECT_EQ(inner->draws, drawn + step.drawnAtRest) << step.what;
        EXPECT_LE(largestDifference(*renderer.screenImage(), *fresh()), 1) << step.what << ": at rest";
    }
}

TEST_F(CompositorTest, OwnContentOrSizeDrawsThePictureAgainPlacementAndOpacityDoNot) {
    Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    renderer.renderAll();
    card->setCenter({100, 150});
    settle(renderer);
    int drawn = inner->draws;

    card->setAlpha(0.5);
    card->setTransform(gfx::AffineTransform::makeScale(1.2, 1.2));
    settle(renderer);
    EXPECT_EQ(inner->draws, drawn) << "opacity and scale are composited";
    // The kept bitmap shown scaled: edges and text soften, nothing moves.
    EXPECT_LT(shareDiffering(*renderer.screenImage(), *fresh(), 24), 0.005);

    title->setText("Changed");
    settle(renderer);
    EXPECT_GT(inner->draws, drawn) << "a change inside draws the subtree again";
    card->setTransform({});
    card->setAlpha(1);
    settle(renderer);
    drawn = inner->draws;
    inner->setNeedsDisplay();
    settle(renderer);
    EXPECT_GT(inner->draws, drawn);
    drawn = inner->draws;
    card->setBounds({0, 0, 130, 90});
    settle(renderer);
    EXPECT_GT(inner->draws, drawn);
    EXPECT_LE(largestDifference(*renderer.screenImage(), *fresh()), 1);
}

TEST_F(CompositorTest, WhereASubtreeDrawsIsFoundAgainWhenSomethingDeepInsideChanges) {
    // Nothing of the holder's own, no clipping: it draws where its descendants reach, and what
    // the renderer knew of that from the frames before must follow every change inside.
    auto holder = std::make_shared<ui::View>(Rect{200, 300, 60, 60});
    auto middle = std::make_shared<ui::View>(Rect{0, 0, 40, 40});
    auto deep = std::make_shared<CountingView>(Rect{5, 5, 20, 20});
    middle->addSubview(deep);
    holder->addSubview(middle);
    window->addSubview(holder);
    Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    renderer.renderAll();
    settle(renderer);
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"moved out past both its ancestors",
         [&] {
             deep->setCenter({-120, 200});
         }},
        {"grown",
         [&] {
             deep->setBounds({0, 0, 90, 30});
         }},
        {"its ancestor given a background", [&] { middle->setBackgroundColor(Color::rgba(0.7, 0.1, 0.4)); }},
        {"moved back in",
         [&] {
             deep->setCenter({20, 20});
         }},
        {"a new subview far away",
         [&] {
             auto far = std::make_shared<ui::View>(Rect{-150, -200, 30, 30});
             far->setBackgroundColor(Color::rgba(0.1, 0.9, 0.3));
             middle->addSubview(far);
         }},
        {"hidden", [&] { middle->setHidden(true); }},
        {"shown again and moved",
         [&] {
             middle->setHidden(false);
             middle->setCenter({70.5, -30});
         }},
    };
    for (const Step& step : steps) {
        // A few still frames first, so that all there is to keep is kept.
        for (int i = 0; i < 3; ++i)
            renderer.renderAll();
        step.change();
        settle(renderer);
        EXPECT_LE(largestDifference(*renderer.screenImage(), *fresh()), 1) << step.what;
    }
}

TEST_F(CompositorTest, HiddenTransparentClippedAwayAndCoveredViewsAreNotDrawn) {
    Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    renderer.setKeepsPictures(false);
    struct Case {
        const char* what;
        std::function<void()> apply;
    };
    const Case cases[] = {
        {"hidden", [&] { inner->setHidden(true); }},
        {"transparent", [&] { inner->setAlpha(0); }},
        {"clipped away",
         [&] {
             inner->setCenter({400, 40});
         }},
        {"under an opaque sibling",
         [&] {
             auto cover = std::make_shared<ui::View>(Rect{0, 0, 120, 90});
             cover->setBackgroundColor(Color::black());
             cover->layer().setCornerRadius(6);
             card->addSubview(cover);
         }},
    };
    for (const Case& c : cases) {
        makeCard();
        c.apply();
        renderer.renderAll();
        EXPECT_EQ(inner->draws, 0) << c.what;
        EXPECT_LE(largestDifference(*renderer.screenImage(), *fresh()), 0) << c.what;
    }
    makeCard();
    renderer.renderAll();
    EXPECT_EQ(inner->draws, 1) << "shown, it is drawn";
}

TEST_F(CompositorTest, ScrollingTextIsDrawnEveryFrameAndAnimatedChildrenKeepTheParentLive) {
    auto marquee = std::make_shared<ui::MarqueeLabel>(Rect{10, 10, 60, 20});
    marquee->setPauseInterval(0);
    marquee->setText("A title far too long for its label");
    card->addSubview(marquee);
    Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    for (int frame = 0; frame < 6; ++frame) {
        base::RunLoop::main().runFor(ui::MarqueeLabel::kFrameInterval);
        renderer.renderIfNeeded();
    }
    EXPECT_LE(largestDifference(*renderer.screenImage(), *fresh()), 1)
        << "the text shows where the clock has it";

    // The card's picture would freeze its moving child: the card is drawn live while it moves.
    marquee->removeFromSuperview();
    settle(renderer);
    ui::View::animate(1.0, 0, ui::AnimationOption::CurveLinear, [&] { inner->setCenter({80, 40}); });
    base::RunLoop::main().runFor(0.5);
    renderer.renderIfNeeded();
    const auto halfway = render::testing::pixelAtPoint(*renderer.screenImage(), 120, 135);
    EXPECT_LE(std::abs(halfway[0] - 51) + std::abs(halfway[1] - 153) + std::abs(halfway[2] - 230), 6)
        << "the child's fill where the animation has it halfway";
    base::RunLoop::main().runFor(1);
    settle(renderer);
    EXPECT_LE(largestDifference(*renderer.screenImage(), *fresh()), 1) << "at the end";
}

// Time that goes on while it is read, as a real clock's does while a slow frame is drawn.
class RunningClock final : public base::Clock {
  public:
    explicit RunningClock(double from, double step) : now_(from), step_(step) {}
    double now() const override { return now_ += step_; }
    double absoluteTime() const override { return now(); }
    bool isVirtual() const override { return false; }

  private:
    mutable double now_;
    double step_;
};

// A frame shows one moment. Drawn so slowly that an animation inside a kept card ends while it
// is drawn, the card's picture holds the child where that moment has it, and the card must not
// be kept with it: once the animation is over the child shows where it rests.
TEST_F(CompositorTest, AnAnimationEndingWhileAFrameIsDrawnLeavesNoPictureOfItsMiddle) {
    base::VirtualClock frameTime;
    Renderer renderer(ui::Application::shared(), ui::Screen::main(), frameTime);
    renderer.renderAll();
    card->setCenter({101, 146});
    settle(renderer);
    ASSERT_GT(renderer.keptPictures().pictureCount(), 0u);

    ui::View::animate(1.0, 0, ui::AnimationOption::CurveLinear, [&] { inner->setCenter({80, 40}); });
    base::RunLoop::main().runFor(0.5);
    frameTime.advanceTo(0.5);
    settle(renderer);
    // The frame of 0.6 starts before the end, and the time read while it is drawn passes it.
    frameTime.advanceTo(0.6);
    base::RunLoop::main().setClock(std::make_shared<RunningClock>(0.6, 0.05));
    renderer.renderIfNeeded();
    base::RunLoop::main().setClock(clock_);
    base::RunLoop::main().runFor(2);
    frameTime.advanceTo(now());
    settle(renderer);
    EXPECT_LE(largestDifference(*renderer.screenImage(), *fresh()), 1) << "the child where it rests";
}

TEST_F(CompositorTest, KeptPicturesStayWithinTheirBounds) {
    // More large opaque cards than the budget holds, each kept in turn.
    std::vector<std::shared_ptr<ui::View>> cards;
    for (int i = 0; i < 12; ++i) {
        auto big = std::make_shared<ui::View>(Rect{0, 0, 375, 667});
        big->setBackgroundColor(Color::grey(i / 12.0));
        big->layer().setCornerRadius(1); // not opaque at its corners, so the ones below still show
        big->setAlpha(0.9);
        window->addSubview(big);
        cards.push_back(big);
    }
    Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    for (int frame = 0; frame < 4; ++frame) {
        cards[size_t(frame) % cards.size()]->setCenter({187.5 + frame, 333.5});
        renderer.renderAll();
    }
    EXPECT_LE(renderer.keptPictures().bytes(), LayerCache::kBudgetBytes);
    EXPECT_GT(renderer.keptPictures().pictureCount(), 0u);

    // Pictures not shown for a while are freed.
    for (auto& c : cards)
        c->setHidden(true);
    for (uint64_t frame = 0; frame <= LayerCache::kIdleFrames + 1; ++frame) {
        window->setNeedsDisplay();
        renderer.renderIfNeeded();
    }
    EXPECT_LE(renderer.keptPictures().pictureCount(), 1u) << "only the window's own card may be left";
}

// While the card is dragged over views that stay the same, the screen beneath it is kept as one
// picture. Whatever changes beneath it in a frame of the drag shows in that frame.
TEST_F(CompositorTest, DragOverTheKeptScreenBeneathShowsEveryChangeBeneath) {
    std::shared_ptr<CountingView> ground;
    std::vector<std::shared_ptr<ui::View>> added;
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"nothing beneath changes", [] {}},
        {"a view beneath changes its look",
         [&] { ground->setBackgroundColor(Color::rgba(0.8, 0.2, 0.2, 0.6)); }},
        {"a view beneath draws new content",
         [&] {
             ground->fill = Color::rgba(0.9, 0.9, 0.1);
             ground->setNeedsDisplay();
         }},
        {"a view beneath moves",
         [&] {
             ground->setCenter({140, 210});
         }},
        {"a view beneath is hidden", [&] { ground->setHidden(true); }},
        {"a view is added beneath",
         [&] {
             auto patch = std::make_shared<ui::View>(Rect{90, 150, 60, 60});
             patch->setBackgroundColor(Color::rgba(0.9, 0.1, 0.6));
             window->insertSubviewAtIndex(patch, 1);
             added.push_back(patch);
         }},
        {"the window's own look", [&] { window->setBackgroundColor(Color::rgba(0.4, 0.1, 0.1)); }},
        {"a view beneath comes to the front", [&] { window->bringSubviewToFront(ground); }},
        {"a view inside one beneath starts to move by itself",
         [&] {
             auto slide = ui::BasicAnimation::animationWithKeyPath("position");
             slide->setFromValue(gfx::Point{40, 40});
             slide->setToValue(gfx::Point{160, 160});
             slide->setDuration(0.5);
             ground->subviews().front()->layer().addAnimation(slide, "position");
         }},
    };
    for (const Case& c : cases) {
        for (auto& v : added)
            v->removeFromSuperview();
        if (ground)
            ground->removeFromSuperview();
        window->setBackgroundColor(Color::rgba(0.1, 0.2, 0.3));
        ground = std::make_shared<CountingView>(Rect{20, 80, 200, 200});
        ground->setBackgroundColor(Color::rgba(0.3, 0.7, 0.4, 0.6));
        auto spot = std::make_shared<ui::View>(Rect{80, 80, 40, 40});
        spot->setBackgroundColor(Color::rgba(0.1, 0.1, 0.8));
        ground->addSubview(spot);
        window->insertSubviewAtIndex(ground, 0);
        makeCard();
        Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
        renderer.renderAll();
        // Whole points, whole pixels at the screen's scale: every frame is exactly a fresh one.
        for (int i = 1; i <= 6; ++i) {
            card->setCenter({100 + 5.0 * i, 145 + 3.0 * i});
            renderer.renderIfNeeded();
        }
        ASSERT_GT(renderer.keptPictures().backdrop().bytes(), 0u) << c.what << ": dragged over a backdrop";
        EXPECT_LE(largestDifference(*renderer.screenImage(), *fresh()), 1) << c.what << ": while dragged";
        c.change();
        card->setCenter({135, 166});
        ASSERT_TRUE(renderer.renderIfNeeded());
        EXPECT_LE(largestDifference(*renderer.screenImage(), *fresh()), 1) << c.what;
        // Off the pixel grid it is placed on the nearest pixel, and drawn anew where it rests.
        card->setCenter({140.3, 170.7});
        base::RunLoop::main().runFor(1);
        settle(renderer);
        EXPECT_LE(largestDifference(*renderer.screenImage(), *fresh()), 1) << c.what << ": at rest";
    }
}

// Frame after frame at the screen's rate, as the window draws them, through
// an animation that ends away from where the view rests (the shake of a layer
// animation 30 points off), a shrink into a fractional place (the grabber's)
// and a change of the shrunk view at rest: once still, the screen is what a
// whole frame drawn then shows.
TEST_F(CompositorTest, StillScreenAfterFramesIsTheWholeFrame) {
    Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    settle(renderer);
    auto frames = [&](double seconds) {
        for (double end = now() + seconds; now() < end;) {
            base::RunLoop::main().runFor(1.0 / 60);
            renderer.renderIfNeeded();
        }
        settle(renderer);
    };
    auto offWhole = [&] {
        auto shown = renderer.screenImage();
        renderer.renderAll();
        return largestDifference(*shown, *renderer.screenImage());
    };
    auto shake = ui::BasicAnimation::animationWithKeyPath("position");
    shake->setFromValue(gfx::Point{70, 115});
    shake->setToValue(gfx::Point{130, 175});
    shake->setDuration(0.05);
    shake->setAutoreverses(true);
    shake->setRepeatCount(16);
    card->layer().addAnimation(shake, "position");
    frames(2);
    EXPECT_EQ(offWhole(), 0) << "after the shake";

    ui::View::animate(0.3, [&] {
        card->setTransform(gfx::AffineTransform::makeScale(0.3, 0.3));
        card->setCenter({187.83, 333.17});
    });
    frames(1);
    EXPECT_EQ(offWhole(), 0) << "after the shrink";

    title->setText("Changed at rest");
    frames(0.1);
    EXPECT_EQ(offWhole(), 0) << "changed while shrunk";
}
