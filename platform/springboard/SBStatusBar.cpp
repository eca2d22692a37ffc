/*
 * Shows the time in a window of its own and keeps it current with a chain of one-shot timers. Each
 * update() writes the label if the text changed, then schedules the next update() for the coming
 * minute boundary. The constructor starts the chain and the destructor ends it.
 */
#include "platform/springboard/SBStatusBar.h"

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <cstdio>

SBStatusBar::SBStatusBar() {
    gfx::Rect frame = ui::Application::shared().statusBarFrame();
    window_ = std::make_shared<ui::Window>(frame);
    window_->setWindowLevel(ui::WindowLevel::StatusBar);
    window_->setUserInteractionEnabled(false);
    clock_ = std::make_shared<ui::Label>(gfx::Rect{0, 0, frame.size.width, frame.size.height});
    clock_->setFont(gfx::Font::named(".SFUIText-Semibold", 12));
    clock_->setTextColor(gfx::Color::white());
    clock_->setTextAlignment(ui::TextAlignment::Center);
    clock_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    window_->addSubview(clock_);
    window_->setHidden(false);
    // Comes last: it writes to clock_ and creates the first timer.
    update();
}

void SBStatusBar::setDarkContent(bool dark) {
    clock_->setTextColor(dark ? gfx::Color::black() : gfx::Color::white());
}

SBStatusBar::~SBStatusBar() {
    // The timer's callback holds a bare this, so it must not fire after the object is gone.
    timer_->invalidate();
}

std::string SBStatusBar::timeText() const {
    // The clock counts seconds since 2001-01-01 00:00 UTC, a whole number of days.
    double seconds = base::RunLoop::main().clock().absoluteTime();
    // At 3725 s the minute of the day is 62, shown as "1:02". Times before 2001 give a negative
    // remainder, so -30 becomes 86370 and shows "23:59".
    double ofDay = std::fmod(std::isfinite(seconds) ? seconds : 0, 86400.0);
    if (ofDay < 0)
        ofDay += 86400;
    int minutes = static_cast<int>(ofDay / 60);
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", minutes / 60, minutes % 60);
    return text;
}

void SBStatusBar::update() {
    std::string text = timeText();
    if (text != clock_->text())
        clock_->setText(text);
    // The text only changes on the minute, so the process sleeps until the next one rather
    // than waking every second to find nothing new.
    double seconds = base::RunLoop::main().clock().absoluteTime();
    double intoMinute = std::fmod(std::isfinite(seconds) ? seconds : 0, 60.0);
    if (intoMinute < 0)
        intoMinute += 60;
    if (timer_)
        timer_->invalidate();
    // At 3725 s, 5 s into the minute, this waits 55 s; exactly on a minute it waits the full 60.
    timer_ = base::Timer::scheduled(60 - intoMinute, false, [this](base::Timer&) { update(); });
}
