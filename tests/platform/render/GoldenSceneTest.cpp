/*
 * Draws small view trees and compares the result with stored pictures. Each comparison builds its
 * tree, renders it with Renderer::renderView at two pixels per point and hands the image to
 * matchesGolden under a folder and a name. The pictures shown inside the views are drawn in code
 * as well, so a scene depends on no image file. Where text scrolls, the fixture's virtual time is
 * moved on by a fixed amount before drawing. The last test instead renders a whole screen, writes
 * it as a PNG and reads it back.
 */
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Window.h"
#include "support/GoldenImage.h"

using namespace render;
using testsupport::matchesGolden;

using gfx::Color;
using gfx::Rect;

namespace {

std::shared_ptr<ui::View> coloured(Rect frame, Color color) {
    auto v = std::make_shared<ui::View>(frame);
    v->setBackgroundColor(color);
    return v;
}

// A 40 × 20 picture with a diagonal gradient and a dark disc: shows stretching at a glance.
gfx::ImageRef sampleArtwork() {
    gfx::ImageContext canvas({40, 20}, 2);
    auto& c = canvas.drawing();
    // The colour depends on x alone and each strip is one point wide and full height: red rises
    // from 0 at the left edge to 0.975 in the last strip while blue falls from 1 to 0.025. A
    // picture that is mirrored or cropped sideways therefore looks different.
    for (int x = 0; x < 40; ++x) {
        c.setFillColor(Color::rgba(x / 40.0, 0.4, 1 - x / 40.0));
        c.fillRect({double(x), 0, 1, 20});
    }
    // A 12 point square with corner radius 6 is a circle, here centred at (20, 10), the middle of
    // the canvas. Stretching by unequal factors would turn it into an ellipse.
    c.setFillColor(Color::grey(0.1));
    c.beginPath();
    c.addRoundedRect({14, 4, 12, 12}, 6);
    c.fillPath();
    return canvas.image();
}

// A disc with a white ring inside it, both centred at (17.5, 17.5). The 6 points around the disc
// are left transparent, so the image is larger than the thumb one sees.
gfx::ImageRef drawnThumb(Color color) {
    gfx::ImageContext canvas({35, 35}, 2);
    auto& c = canvas.drawing();
    c.setFillColor(color);
    c.beginPath();
    c.addRoundedRect({6, 6, 23, 23}, 11.5);
    c.fillPath();
    c.setStrokeColor(Color::white());
    c.setLineWidth(2);
    // A new path, so that the stroke follows the ring alone and not the disc's outline. With a
    // line width of 2 the ring covers radii 6.5 to 8.5, well inside the disc's 11.5.
    c.beginPath();
    c.addRoundedRect({10, 10, 15, 15}, 7.5);
    c.strokePath();
    return canvas.image();
}

class RenderGoldenTest : public render::testing::RenderTest {};

} // namespace

TEST_F(RenderGoldenTest, RoundedBorderedTranslucentViews) {
    auto root = coloured({0, 0, 120, 80}, Color::white());
    auto card = coloured({10, 10, 50, 40}, Color::rgba(0.9, 0.2, 0.2));
    card->layer().setCornerRadius(10);
    card->layer().setBorderWidth(3);
    card->layer().setBorderColor(Color::rgba(0.1, 0.2, 0.8));
    root->addSubview(card);
    auto glass = coloured({40, 30, 50, 40}, Color::rgba(0.1, 0.7, 0.3));
    // Half opacity over the card lets the card show through where the two overlap, x 40 to 60 and
    // y 30 to 50 in the root.
    glass->setAlpha(0.5);
    glass->layer().setCornerRadius(8);
    glass->setClipsToBounds(true);
    // The child reaches 10 points past the top left of the glass. Clipping leaves 20 by 20 points
    // of it, trimmed by the rounded corner, which is exactly the part lying over the card.
    glass->addSubview(coloured({-10, -10, 30, 30}, Color::rgba(1, 0.85, 0)));
    root->addSubview(glass);
    auto tilted = coloured({95, 50, 16, 16}, Color::rgba(0.5, 0.1, 0.6));
    // An eighth of a turn about the centre (103, 58) makes the square's half diagonal about 11.3
    // points its reach, so it spans x 91.7 to 114.3: clear of the glass, which ends at 90, and
    // inside the root.
    tilted->setTransform(gfx::AffineTransform::makeRotation(M_PI / 4));
    root->addSubview(tilted);
    EXPECT_TRUE(
        matchesGolden(Renderer::renderView(*root, 2), "platform/render", "rounded-bordered-translucent"));
}

TEST_F(RenderGoldenTest, AspectFitImageOnBlack) {
    auto cover = std::make_shared<ui::ImageView>(Rect{0, 0, 60, 60});
    cover->setBackgroundColor(Color::black());
    cover->layer().setCornerRadius(6);
    cover->layer().setBorderWidth(1);
    cover->setClipsToBounds(true);
    // The artwork is twice as wide as high, so fitted into 60 by 60 points it becomes 60 by 30,
    // leaving 15 points of the black background above and below.
    cover->setContentMode(ui::ContentMode::ScaleAspectFit);
    cover->setImage(sampleArtwork());
    EXPECT_TRUE(matchesGolden(Renderer::renderView(*cover, 2), "platform/render", "aspect-fit-image"));
}

TEST_F(RenderGoldenTest, LabelAndMarqueeMidScroll) {
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    auto root = coloured({0, 0, 160, 60}, Color::grey(0.15));
    window->addSubview(root);
    auto label = std::make_shared<ui::Label>(Rect{5, 4, 150, 22});
    label->setFont(gfx::Font::named(".SFUIText-Medium", 12));
    label->setTextColor(Color::white());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setText("1:07 / 3:45");
    root->addSubview(label);
    auto marquee = std::make_shared<ui::MarqueeLabel>(Rect{5, 30, 150, 26});
    marquee->setFont(gfx::Font::named(".SFUIText-Semibold", 18));
    marquee->setTextColor(Color::rgba(1, 0.8, 0.3));
    marquee->setRate(18);
    marquee->setLabelSpacing(50);
    marquee->setPauseInterval(0);
    marquee->setFadeLength(8);
    root->addSubview(marquee);
    marquee->setText("A title far wider than its label");
    // Moving virtual time by a fixed 2.5 seconds catches the scrolling text at the same place on
    // every run. Real time would give a different picture each time.
    runUntil(now() + 2.5);
    // The root is rendered by itself, although it sits in a window, so the golden picture holds
    // its 160 by 60 points and nothing of the screen around it.
    EXPECT_TRUE(matchesGolden(Renderer::renderView(*root, 2), "platform/render", "label-and-marquee"));
    window->setHidden(true);
}

TEST_F(RenderGoldenTest, ProgressBar) {
    auto root = coloured({0, 0, 110, 12}, Color::white());
    // Fractional on purpose of the scene: at scale 2 the width is 202.5 pixels, so the right edge
    // falls between pixels and its blending is part of what is compared.
    auto bar = std::make_shared<ui::ProgressView>(Rect{4, 5, 101.25, 8.75});
    bar->setTrackTintColor(Color::black());
    bar->setProgressTintColor(Color::rgba(0.2, 0.7, 0.4));
    bar->setProgress(0.75);
    root->addSubview(bar);
    EXPECT_TRUE(matchesGolden(Renderer::renderView(*root, 2), "platform/render", "progress-bar"));
}

TEST_F(RenderGoldenTest, SliderWithCustomThumb) {
    auto root = coloured({0, 0, 155, 40}, Color::grey(0.9));
    auto slider = std::make_shared<ui::Slider>(Rect{4, 2, 147, 35});
    // The thumb image is 35 points high, the same as the slider's frame.
    slider->setThumbImage(drawnThumb(Color::rgba(0.8, 0.3, 0.1)), ui::ControlState::Normal);
    slider->setMaximumTrackImage(nullptr, ui::ControlState::Normal);
    slider->setMinimumTrackTintColor(Color::rgba(0.8, 0.3, 0.1));
    slider->setValue(0.3f);
    root->addSubview(slider);
    EXPECT_TRUE(matchesGolden(Renderer::renderView(*root, 2), "platform/render", "slider-custom-thumb"));
}

// Not a comparison: a sample of the player-like scene for a person to open.
TEST_F(RenderGoldenTest, DemoSceneWritesAPng) {
    auto window = std::make_shared<ui::Window>();
    window->setBackgroundColor(Color::rgba(0.2, 0.25, 0.35));
    window->makeKeyAndVisible();
    auto player = std::make_shared<ui::View>(Rect{100, 240, 175, 175});
    player->layer().setCornerRadius(16);
    player->layer().setBorderWidth(1.5);
    player->layer().setBorderColor(Color::rgba(0.95, 0.9, 0.8));
    window->addSubview(player);
    auto background = coloured({0, 0, 175, 175}, Color::rgba(0.95, 0.9, 0.8));
    background->setAlpha(0.9);
    background->layer().setCornerRadius(16);
    background->layer().setBorderWidth(3);
    background->layer().setBorderColor(Color::rgba(0.3, 0.2, 0.2));
    player->addSubview(background);
    auto slider = std::make_shared<ui::Slider>(Rect{14, 128.5, 147, 35});
    slider->setThumbImage(drawnThumb(Color::rgba(0.3, 0.2, 0.2)), ui::ControlState::Normal);
    slider->setMaximumTrackImage(nullptr, ui::ControlState::Normal);
    slider->setValue(0.6f);
    player->addSubview(slider);
    auto elapsed = std::make_shared<ui::Label>(Rect{61.25, 17.5, 30, 26.25});
    elapsed->setFont(gfx::Font::named(".SFUIText-Medium", 12));
    elapsed->setText("1:07");
    auto duration = std::make_shared<ui::Label>(Rect{128.625, 18.375, 35, 26.25});
    duration->setFont(gfx::Font::named(".SFUIText-Medium", 12));
    duration->setTextAlignment(ui::TextAlignment::Right);
    duration->setText("3:45");
    auto progress = std::make_shared<ui::ProgressView>(Rect{62.5, 44.625, 101.25, 8.75});
    progress->setTrackTintColor(Color::black());
    progress->setProgressTintColor(Color::rgba(0.3, 0.2, 0.2));
    progress->setProgress(0.3);
    auto title = std::make_shared<ui::MarqueeLabel>(Rect{8.75, 61.25, 157.5, 26.25});
    title->setFont(gfx::Font::named(".SFUIText-Semibold", 18));
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setRate(18);
    title->setLabelSpacing(50);
    title->setPauseInterval(0);
    title->setFadeLength(2);
    auto artist = std::make_shared<ui::MarqueeLabel>(Rect{8.75, 96.25, 157.5, 26.25});
    artist->setFont(gfx::Font::named(".SFUIText", 16));
    artist->setTextAlignment(ui::TextAlignment::Center);
    auto cover = std::make_shared<ui::ImageView>(Rect{2.5, 2.5, 170, 170});
    cover->setBackgroundColor(Color::black());
    cover->layer().setCornerRadius(14);
    cover->layer().setBorderWidth(1);
    cover->setClipsToBounds(true);
    cover->setContentMode(ui::ContentMode::ScaleAspectFit);
    cover->setImage(sampleArtwork());
    // The cover is laid out at 170 points and shown at a quarter: 42.5 points wide, with its
    // corner radius of 14 appearing as 3.5.
    cover->setTransform(gfx::AffineTransform::makeScale(0.25, 0.25));
    // The transform works about the centre, so placing the centre puts the shrunk cover at 12 to
    // 54.5 points on both axes, left of the labels that start at 61.25.
    cover->setCenter({33.25, 33.25});
    // The list's type is spelled out because its elements are pointers to different view classes,
    // from which no common type would be deduced. Order matters too: later subviews are drawn over
    // earlier ones, and the cover comes last.
    for (auto v :
         std::initializer_list<std::shared_ptr<ui::View>>{elapsed, duration, progress, title, artist, cover})
        player->addSubview(v);
    title->setText("A Song Whose Title Is Longer Than The Player");
    artist->setText("The Artist");
    runUntil(now() + 1.2);

    // Unlike renderView, this renderer draws the application's windows on the main screen, so the
    // window's own background is in the picture as well.
    Renderer renderer(ui::Application::shared(), ui::Screen::main(), base::RunLoop::main().clock());
    renderer.renderAll();
    const auto path = std::filesystem::path(TL_BINARY_DIR) / "render-demo" / "sample-scene.png";
    // Creates the missing parent folders too, and does nothing when they already exist, so the
    // test can be run repeatedly.
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(renderer.writeScreenPng(path));
    auto written = gfx::ImageDecoder::decodeFile(path);
    // Stops here if decoding gave nothing, since the next line dereferences the image.
    ASSERT_TRUE(written);
    // The screen is 375 points wide at two pixels per point.
    EXPECT_EQ(written->pixelWidth(), 750);
    window->setHidden(true);
}
