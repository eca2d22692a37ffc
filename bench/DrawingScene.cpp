/*
 * Builds a fixed screen from the toolkit's own views and lets the caller animate its title. The
 * constructor creates and shows everything once; afterwards setShown switches the window and the
 * title's rate together, and nextFrame advances the main run loop, which is shared with the rest
 * of the process.
 */
#include "DrawingScene.h"

#include <cmath>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

using gfx::Color;
using gfx::Rect;

gfx::ImageRef gradientArtwork(int side) {
    std::vector<uint8_t> pixels(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &pixels[(size_t(y) * side + x) * 4];
            p[0] = uint8_t(x * 255 / side);
            p[1] = uint8_t(y * 255 / side);
            // The wave stays between 28 and 228, so the cast to a byte can't wrap.
            p[2] = uint8_t(128 + 100 * std::sin(x / 17.0));
            p[3] = 255;
        }
    return gfx::Image::create(side, side, std::move(pixels), 2);
}

} // namespace

DrawingScene::DrawingScene() {
    ui::Screen::main().setProfile(ui::DeviceProfile::Phone);
    window = std::make_shared<ui::Window>();
    window->setWindowLevel(ui::WindowLevel::Alert + 1);
    window->setBackgroundColor(Color::rgba(0.1, 0.2, 0.35));
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 4; ++column) {
            // The last row spans y 440 to 500 and so lies under the panel, which starts at 420;
            // the panel's 0.6 alpha makes those pixels blend.
            Rect frame(27 + column * 88, 40 + row * 100, 60, 60);
            auto icon = std::make_shared<ui::View>(frame);
            icon->setBackgroundColor(Color::rgba(0.2 * column, 0.15 * row, 0.8));
            icon->layer().setCornerRadius(13);
            window->addSubview(icon);
            auto name = std::make_shared<ui::Label>(Rect(frame.minX() - 10, frame.maxY() + 4, 80, 14));
            name->setText("App " + std::to_string(row * 4 + column));
            name->setFont(gfx::Font::system(11));
            name->setTextColor(Color::white());
            name->setTextAlignment(ui::TextAlignment::Center);
            window->addSubview(name);
        }
    auto panel = std::make_shared<ui::View>(Rect(20, 420, 335, 220));
    panel->setBackgroundColor(Color::rgba(0, 0, 0, 0.6));
    panel->layer().setCornerRadius(20);
    window->addSubview(panel);
    auto artwork = std::make_shared<ui::ImageView>(Rect(10, 25, 170, 170));
    // 340 pixels are twice the view's 170 points.
    artwork->setImage(gradientArtwork(340));
    panel->addSubview(artwork);
    title = std::make_shared<ui::MarqueeLabel>(Rect(190, 40, 135, 24));
    title->setFont(gfx::Font::system(17));
    title->setTextColor(Color::white());
    title->setPauseInterval(0);
    title->setText("A title far too long for the room it has, so it scrolls");
    panel->addSubview(title);
    window->makeKeyAndVisible();
}

DrawingScene::~DrawingScene() {
    // The window is a public shared pointer that others may still hold, so it is hidden
    // explicitly.
    window->setHidden(true);
}

void DrawingScene::setShown(bool shown) {
    window->setHidden(!shown);
    // The constructor shows the window without setting a rate; the title gets its 30 only here.
    title->setRate(shown ? 30 : 0);
}

void DrawingScene::nextFrame() {
    base::RunLoop::main().runFor(ui::MarqueeLabel::kFrameInterval);
}
