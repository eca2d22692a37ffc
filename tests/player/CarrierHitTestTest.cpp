/*
 * Checks which touch points the player's carrier views keep and which fall through to whatever
 * lies behind, then which fallback artwork the controller hands out. The hit tests put a plain
 * view into the shared container and ask the window, the root view or the container about points
 * in and around its frame: hitTest gives the view reached, pointInside a yes or no. addPlayerView
 * goes through the process-wide containerView, so the tests make a controller before they call it.
 */
#include "PlayerFixture.h"

#include "platform/graphics/Image.h"
#include "player/PIUIImageView.h"

#include <filesystem>

namespace {

// The view a touch at a screen point reaches in the window, or nothing when
// the window lets it fall through.
std::shared_ptr<ui::View> touched(ui::Window& window, gfx::Point p) {
    return window.hitTest(p, nullptr);
}

} // namespace

using TLCarrierTest = PlayerFixture;

TEST_F(TLCarrierTest, SystemWideWindowCatchesTouchesOnlyOnThePlayer) {
    auto c = makeController();
    auto player = addPlayerView();
    auto window = c->window();
    EXPECT_EQ(window->windowLevel(), 1070.0);
    EXPECT_TRUE(window->clipsToBounds());
    EXPECT_TRUE(window->shouldCreateContextAsSecure());

    // Mode 0: shown but empty, every touch passes.
    EXPECT_EQ(touched(*window, {150, 250}), nullptr);

    // The player covers x 100 to 275 and y 200 to 375, so (150, 250) hits it while (99, 250)
    // misses its left edge by one point.
    c->addToSystemWideAsGrabber(false);
    base::RunLoop::main().runFor(1);
    EXPECT_EQ(touched(*window, {150, 250}), player);
    EXPECT_EQ(touched(*window, {10, 10}), nullptr);
    EXPECT_EQ(touched(*window, {99, 250}), nullptr);
}

TEST_F(TLCarrierTest, PageViewLetsTouchesThroughOutsideThePlayer) {
    auto c = makeController({{"addToHomescreen", true}, {"selectedHomeScreenPage", 0}});
    auto player = addPlayerView();
    base::RunLoop::main().runFor(1);
    auto root = c->view();
    EXPECT_EQ(root->hitTest({150, 250}, nullptr), player);
    EXPECT_EQ(root->hitTest({20, 600}, nullptr), nullptr);
    EXPECT_FALSE(containerView->pointInside({20, 600}, nullptr));
}

TEST_F(TLCarrierTest, HiddenOrFadedPlayerTakesNoTouchAnywhere) {
    makeController();
    auto player = addPlayerView();
    // When the player cannot take a touch, the container disclaims the point as well. The alpha
    // cut-off lies between two of the cases: 0.01 is too faint, 0.02 still takes the touch.
    struct Case {
        const char* name;
        bool hidden;
        double alpha;
        bool interaction;
        bool takes;
    } cases[] = {
        {"visible", false, 1.0, true, true},          {"hidden", true, 1.0, true, false},
        {"alpha 0.01", false, 0.01, true, false},     {"alpha 0.02", false, 0.02, true, true},
        {"no interaction", false, 1.0, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        player->setHidden(k.hidden);
        player->setAlpha(k.alpha);
        player->setUserInteractionEnabled(k.interaction);
        EXPECT_EQ(containerView->pointInside({150, 250}, nullptr), k.takes);
        EXPECT_FALSE(containerView->pointInside({10, 10}, nullptr));
    }
}

TEST_F(TLCarrierTest, NestedCarrierAnswersThroughItsOwnSubviews) {
    auto outer = std::make_shared<TLBaseView>(gfx::Rect{0, 0, 375, 667});
    auto inner = std::make_shared<TLBaseView>(gfx::Rect{0, 0, 375, 667});
    auto button = std::make_shared<ui::View>(gfx::Rect{50, 50, 10, 10});
    outer->addSubview(inner);
    // The inner view fills the outer one, yet without subviews it claims nothing, which leaves the
    // outer one nothing to claim either.
    EXPECT_FALSE(outer->pointInside({55, 55}, nullptr));
    inner->addSubview(button);
    EXPECT_TRUE(outer->pointInside({55, 55}, nullptr));
    EXPECT_EQ(outer->hitTest({55, 55}, nullptr), button);
    EXPECT_FALSE(outer->pointInside({70, 55}, nullptr));
}

TEST_F(TLCarrierTest, ArtworkViewCountsEveryPointInside) {
    PIUIImageView artwork(gfx::Rect{0, 0, 10, 10});
    EXPECT_TRUE(artwork.pointInside({5000, -300}, nullptr));
}

TEST_F(TLCarrierTest, DefaultArtworkFollowsTheDarkSetting) {
    const std::string folder = "Library/Application Support/Tunelet";
    // A recursive copy creates the target directory but not its parents, so the whole path is made
    // first.
    std::filesystem::create_directories(root / folder);
    std::filesystem::copy(std::filesystem::path(TL_DEVICE_ROOT) / folder, root / folder,
                          std::filesystem::copy_options::recursive);
    const double scale = ui::Screen::main().scale();
    auto dark = gfx::Image::named("defaultArtworkDark", root / folder, scale);
    auto light = gfx::Image::named("defaultArtworkLight", root / folder, scale);
    ASSERT_TRUE(dark && light);
    // With equal pixels the comparisons below would pass whatever the setting did.
    ASSERT_NE(dark->pixels(), light->pixels());

    for (bool darkSetting : {true, false}) {
        SCOPED_TRACE(darkSetting);
        auto c = makeController({{"darkDefaultImage", darkSetting}});
        auto image = c->defaultAlbumImage();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixels(), (darkSetting ? dark : light)->pixels());
        // Clears both process-wide handles, so the next round starts without this controller or
        // its container.
        tuneletViewController = nullptr;
        containerView.reset();
    }

    std::filesystem::remove_all(root / folder);
    EXPECT_EQ(tuneletViewController.get(), nullptr);
    // With the folder gone a new controller has no default image, which also shows that none is
    // carried over from the earlier rounds.
    auto c = makeController();
    EXPECT_EQ(c->defaultAlbumImage(), nullptr);
}
