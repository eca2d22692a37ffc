/*
 * Builds one small window with a title and a level bar, then shows and hides that same window for
 * each volume change. Showing starts a one-shot timer whose callback hides the window again, and
 * visibility is read from the window itself rather than kept in a flag. A host can move and shrink
 * the window without touching its contents.
 */
#include "platform/springboard/SBHUDController.h"

#include "platform/base/Timer.h"
#include "platform/graphics/Font.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {
constexpr double kSide = 155;
}

std::shared_ptr<SBHUDController> SBHUDController::sharedHUDController() {
    return rt::sharedInstanceOf<SBHUDController>("SBHUDController");
}

SBHUDController::SBHUDController() {
    gfx::Rect screen = ui::Screen::main().bounds();
    window_ = std::make_shared<ui::Window>(
        gfx::Rect{(screen.size.width - kSide) / 2, (screen.size.height - kSide) / 2, kSide, kSide});
    window_->setWindowLevel(ui::WindowLevel::Alert);
    window_->setUserInteractionEnabled(false);
    window_->setBackgroundColor(gfx::Color::grey(0.92, 0.9));
    window_->layer().setCornerRadius(12);
    auto title = std::make_shared<ui::Label>(gfx::Rect{0, 20, kSide, 22});
    title->setText("Volume");
    title->setFont(gfx::Font::system(16));
    title->setTextColor(gfx::Color::grey(0.2));
    title->setTextAlignment(ui::TextAlignment::Center);
    window_->addSubview(title);
    // With a side of 155 the bar starts at y = 127 and is 119 wide, leaving 18 at both ends.
    level_ = std::make_shared<ui::ProgressView>(gfx::Rect{18, kSide - 28, kSide - 36, 6});
    level_->setProgressTintColor(gfx::Color::grey(0.2));
    window_->addSubview(level_);
}

SBHUDController::~SBHUDController() {
    // The timer's callback holds a bare this pointer, so a pending timer must not outlive the
    // controller.
    if (hideTimer_)
        hideTimer_->invalidate();
}

void SBHUDController::showVolumeHUD(float level) {
    level_->setProgress(level);
    window_->setHidden(false);
    // Without this, a call at 0 s and another at 1 s would hide the overlay at 1.5 s instead of
    // 2.5 s.
    if (hideTimer_)
        hideTimer_->invalidate();
    hideTimer_ = base::Timer::scheduled(kVolumeHUDDuration, false, [this](base::Timer&) { _tearDown(); });
}

void SBHUDController::_tearDown() {
    if (hideTimer_) {
        hideTimer_->invalidate();
        hideTimer_.reset();
    }
    window_->setHidden(true);
}

bool SBHUDController::isHUDVisible() const {
    return !window_->isHidden();
}

void SBHUDController::placeIn(const gfx::Rect& area) {
    // An area 310 by 77.5 gives 0.5; the cap at 1 keeps a larger area from enlarging the overlay.
    const double scale = std::min(1.0, std::min(area.width(), area.height()) / kSide);
    window_->setCenter(area.center());
    window_->setTransform(gfx::AffineTransform::makeScale(scale, scale));
}
