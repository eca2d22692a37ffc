/*
 * Keeps one hidden window with a centred label and reuses it for each note. say() sets the text,
 * unhides the window, lays it out and starts a one-shot timer that hides it again. place()
 * remembers the player's rectangle even while hidden, so the next say() knows where to go.
 */
#include "platform/desktop/PlayerBadge.h"

#include "platform/base/Timer.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace desktop {

namespace {
constexpr double kFontSize = 13;
constexpr double kHeight = 24;
constexpr double kInset = 8; // from the player's sides and top, at full size
} // namespace

PlayerBadge::PlayerBadge() : window_(std::make_shared<ui::Window>()), label_(std::make_shared<ui::Label>()) {
    window_->setWindowLevel(kLevel);
    window_->setUserInteractionEnabled(false);
    window_->setBackgroundColor(gfx::Color::rgba(0.08, 0.08, 0.1, 0.82));
    window_->layer().setCornerRadius(kHeight / 2);
    label_->setFont(gfx::Font::system(kFontSize));
    label_->setTextColor(gfx::Color::white());
    label_->setTextAlignment(ui::TextAlignment::Center);
    window_->addSubview(label_);
    window_->setHidden(true);
}

PlayerBadge::~PlayerBadge() {
    // The timer's callback captures this, so it must not fire after the badge is gone.
    if (timer_)
        timer_->invalidate();
    window_->setHidden(true);
}

void PlayerBadge::say(const std::string& text) {
    text_ = text;
    label_->setText(text);
    // Unhidden before place(), which skips layout for a hidden window.
    window_->setHidden(false);
    place(player_);
    if (timer_)
        timer_->invalidate();
    timer_ = base::Timer::scheduled(kSeconds, false, [this](base::Timer&) {
        window_->setHidden(true);
        text_.clear();
    });
}

bool PlayerBadge::isShown() const {
    return !window_->isHidden();
}

void PlayerBadge::place(const gfx::Rect& player) {
    player_ = player;
    if (window_->isHidden())
        return;
    // As wide as the text needs, within the player; a small grabber gets its whole width.
    const double inset = std::min(kInset, player.width() / 10);
    const double room = std::max(0.0, player.width() - 2 * inset);
    // Half the height pads each end: for a player 400 wide, text 100 wide gives 124, capped at 400
    // - 16 = 384.
    const double width = std::min(room, label_->textWidth() + 2 * kHeight / 2);
    const gfx::Rect frame{player.midX() - width / 2, player.minY() + inset, width, kHeight};
    if (frame == window_->frame())
        return;
    window_->setFrame(frame);
    label_->setFrame({{kHeight / 4, 0}, {width - kHeight / 2, kHeight}});
}

} // namespace desktop
