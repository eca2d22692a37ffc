/*
 * Builds a home-screen icon from two labels and a tap recogniser, and ties the tap to the app it
 * stands for. Icons come from make, which fills in the parts the constructor leaves out. The app
 * is held weakly from the view, so once it is gone a tap does nothing.
 */
#include "platform/springboard/SBIconView.h"

#include "platform/graphics/Font.h"
#include "platform/springboard/SBApplication.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

std::shared_ptr<SBIconView>
SBIconView::make(const std::shared_ptr<SBApplication>& app, gfx::Point origin,
                 std::function<void(const std::shared_ptr<SBApplication>&)> onTap) {
    // The height is 60 for the square, a gap of 4 and 16 for the name, 80 in all.
    auto icon =
        std::make_shared<SBIconView>(gfx::Rect{origin.x, origin.y, kIconSide, kIconSide + kLabelHeight + 4});
    icon->app_ = app;
    auto square = std::make_shared<ui::Label>(gfx::Rect{0, 0, kIconSide, kIconSide});
    square->setBackgroundColor(app->iconColor());
    square->layer().setCornerRadius(13);
    square->setText(app->displayName().substr(0, 1));
    square->setFont(gfx::Font::named(".SFUIDisplay-Bold", 30));
    square->setTextColor(gfx::Color::white());
    square->setTextAlignment(ui::TextAlignment::Center);
    icon->addSubview(square);
    // Ten points wider than the square on both sides, so longer names have room and stay centred
    // under it.
    auto name = std::make_shared<ui::Label>(gfx::Rect{-10, kIconSide + 4, kIconSide + 20, kLabelHeight});
    name->setText(app->displayName());
    name->setFont(gfx::Font::system(12));
    name->setTextColor(gfx::Color::white());
    name->setTextAlignment(ui::TextAlignment::Center);
    icon->addSubview(name);

    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // The icon keeps the recogniser and the recogniser keeps this handler; a strong pointer here
    // would close the circle and the icon would never be freed.
    std::weak_ptr<SBIconView> weak = icon;
    tap->addTarget(icon, [weak, onTap = std::move(onTap)](ui::GestureRecognizer&) {
        auto self = weak.lock();
        auto target = self ? self->app_.lock() : nullptr;
        if (target && onTap)
            onTap(target);
    });
    icon->addGestureRecognizer(tap);
    return icon;
}
