/*
 * Builds a title and a counter label on a plain background, then rewrites the counter at each
 * refresh. No clock is read: one refresh() counts as one second, so the number is right only if
 * the caller refreshes once a second while the app is in front.
 */
#include "platform/springboard/SBSimpleAppScreen.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

SBSimpleAppScreen::SBSimpleAppScreen(std::string title, gfx::Color background)
    : title_(std::move(title)), background_(background) {}

void SBSimpleAppScreen::loadView() {
    gfx::Rect screen = ui::Screen::main().bounds();
    auto root = std::make_shared<ui::View>(screen);
    root->setBackgroundColor(background_);
    auto title = std::make_shared<ui::Label>(gfx::Rect{0, screen.size.height * 0.35, screen.size.width, 44});
    title->setText(title_);
    title->setFont(gfx::Font::named(".SFUIDisplay-Bold", 34));
    title->setTextColor(gfx::Color::white());
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    root->addSubview(title);
    // The offset of 56 is the title's height of 44 plus a gap of 12.
    counter_ =
        std::make_shared<ui::Label>(gfx::Rect{0, screen.size.height * 0.35 + 56, screen.size.width, 24});
    counter_->setFont(gfx::Font::system(17));
    counter_->setTextColor(gfx::Color::grey(1, 0.8));
    counter_->setTextAlignment(ui::TextAlignment::Center);
    counter_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    root->addSubview(counter_);
    setView(root);
}

void SBSimpleAppScreen::refresh() {
    // Makes sure loadView() has run, since counter_ is null until then. The first refresh shows 0,
    // as seconds_ is raised after it is read.
    view();
    counter_->setText(std::to_string(seconds_++) + " s in front");
}
