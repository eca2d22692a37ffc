/*
 * Keeps two panels in one window, the help near the top and a message near the bottom. New text
 * goes into a label, fit() sizes the panel around it, and update() then derives the window's
 * visibility from the two panels. A one-shot timer hides the message panel, and each new message
 * replaces that timer.
 */
#include "apps/springboard-sim/WindowOverlay.h"

#include "platform/base/Timer.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr double kMargin = 12;
constexpr double kPadding = 10;

std::shared_ptr<ui::View> panel() {
    auto view = std::make_shared<ui::View>();
    view->setBackgroundColor(gfx::Color::rgba(0.08, 0.08, 0.1, 0.86));
    view->layer().setCornerRadius(12);
    view->setHidden(true);
    return view;
}

std::shared_ptr<ui::Label> text(double size) {
    auto label = std::make_shared<ui::Label>();
    label->setFont(gfx::Font::system(size));
    label->setTextColor(gfx::Color::white());
    label->setNumberOfLines(0);
    return label;
}

// Sizes `panel` to its label's lines at the screen's width, its top at `top`
// (from the bottom when negative).
void fit(ui::View& panel, ui::Label& label, double top) {
    gfx::Size screen = ui::Screen::main().bounds().size;
    double width = screen.width - 2 * kMargin;
    double textWidth = width - 2 * kPadding;
    // The lines are counted at textWidth, the same width the label gets below, so the count
    // matches what is drawn. Rounding up keeps a fractional line height from cutting the last
    // line.
    double height =
        std::ceil(double(label.linesForWidth(textWidth).size()) * label.lineHeight()) + 2 * kPadding;
    // A negative top fixes the panel's bottom edge, so longer text grows upward: with a screen 568
    // high, top -110 and height 40, y is 418 and the bottom lies at 458.
    double y = top >= 0 ? top : screen.height + top - height;
    panel.setFrame({{kMargin, y}, {width, height}});
    label.setFrame({{kPadding, kPadding}, {textWidth, height - 2 * kPadding}});
}

} // namespace

WindowOverlay::WindowOverlay()
    : window_(std::make_shared<ui::Window>()), helpPanel_(panel()), messagePanel_(panel()),
      helpLabel_(text(13)), messageLabel_(text(14)) {
    window_->setWindowLevel(kLevel);
    window_->setBackgroundColor(std::nullopt);
    window_->setUserInteractionEnabled(false);
    helpPanel_->addSubview(helpLabel_);
    messagePanel_->addSubview(messageLabel_);
    messageLabel_->setTextAlignment(ui::TextAlignment::Center);
    window_->addSubview(helpPanel_);
    window_->addSubview(messagePanel_);
}

WindowOverlay::~WindowOverlay() {
    // The timer's callback captures this, so it must not fire after the overlay is gone.
    if (messageTimer_)
        messageTimer_->invalidate();
    window_->setHidden(true);
}

void WindowOverlay::toggleHelp(const std::string& text) {
    helpLabel_->setText(text);
    fit(*helpPanel_, *helpLabel_, 36);
    helpPanel_->setHidden(!helpPanel_->isHidden());
    update();
}

bool WindowOverlay::showsHelp() const {
    return !helpPanel_->isHidden();
}

void WindowOverlay::say(const std::string& message) {
    message_ = message;
    messageLabel_->setText(message);
    fit(*messagePanel_, *messageLabel_, -110);
    messagePanel_->setHidden(false);
    // Without this, a message said 2 s after another would vanish after 1 s, when the older timer
    // fired.
    if (messageTimer_)
        messageTimer_->invalidate();
    messageTimer_ = base::Timer::scheduled(kMessageSeconds, false, [this](base::Timer&) {
        messagePanel_->setHidden(true);
        message_.clear();
        update();
    });
    update();
}

void WindowOverlay::hiddenDuring(const std::function<void()>& draw) {
    // Remembered so that an overlay with nothing to show stays hidden afterwards.
    bool shown = !window_->isHidden();
    window_->setHidden(true);
    draw();
    window_->setHidden(!shown);
}

void WindowOverlay::update() {
    window_->setHidden(helpPanel_->isHidden() && messagePanel_->isHidden());
}

} // namespace sim
