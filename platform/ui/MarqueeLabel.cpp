/*
 * Loops a line of text sideways when it is wider than the label, and leaves drawing to Label when
 * it fits. The position is not stored: each draw derives it from the run loop clock and
 * scrollStart_, so the timer only marks the label dirty and a late frame causes no drift. Changes
 * to text, rate, spacing, pause, direction or window set scrollStart_ to now, which sends the text
 * home. Drawing, extent and timer all ask needsScrolling, so they switch together.
 */
#include "platform/ui/MarqueeLabel.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

} // namespace

MarqueeLabel::MarqueeLabel(gfx::Rect frame) : Label(frame), scrollStart_(base::RunLoop::main().now()) {}

MarqueeLabel::~MarqueeLabel() {
    if (timer_)
        timer_->invalidate();
}

void MarqueeLabel::setRate(double pointsPerSecond) {
    // A negative rate is stored as given, but scrollOffset and updateTimer treat it as standing
    // still. Infinity and NaN become 0.
    rate_ = finiteOr(pointsPerSecond, 0);
    restartScrolling();
}

void MarqueeLabel::setLabelSpacing(double points) {
    labelSpacing_ = std::max(finiteOr(points, 0), 0.0);
    restartScrolling();
}

void MarqueeLabel::setPauseInterval(double seconds) {
    pauseInterval_ = std::max(finiteOr(seconds, 0), 0.0);
    restartScrolling();
}

void MarqueeLabel::setFadeLength(double points) {
    fadeLength_ = std::max(finiteOr(points, 0), 0.0);
    setNeedsDisplay();
}

void MarqueeLabel::setDirection(MarqueeDirection direction) {
    direction_ = direction;
    restartScrolling();
}

bool MarqueeLabel::needsScrolling() const {
    return !text().empty() && textWidth() > bounds().width();
}

// Each period is the pause followed by one loop. With a text of 100, spacing 20, rate 30 and pause
// 1, the loop is 120 points and the period 5 seconds, so 7 seconds in the phase is 2 and the
// offset (2 - 1) * 30 = 30.
double MarqueeLabel::scrollOffset(double elapsed, double textWidth, double spacing, double rate,
                                  double pause) {
    const double loopLength = textWidth + spacing;
    // The negated comparisons also catch NaN, and a zero rate never reaches the division below.
    if (!(rate > 0) || !(loopLength > 0) || !(elapsed > 0))
        return 0;
    const double period = pause + loopLength / rate;
    const double phase = std::fmod(elapsed, period);
    if (phase < pause)
        return 0;
    // Rounding could reach loopLength itself; the cap keeps the offset strictly below it.
    return std::min((phase - pause) * rate, std::nextafter(loopLength, 0.0));
}

double MarqueeLabel::scrollOffsetAt(double now) const {
    if (!needsScrolling())
        return 0;
    return scrollOffset(now - scrollStart_, textWidth(), labelSpacing_, rate_, pauseInterval_);
}

void MarqueeLabel::textDidChange() {
    restartScrolling();
}

void MarqueeLabel::layoutSubviews() {
    Label::layoutSubviews();
    // A new width can start or end the need to scroll. scrollStart_ stays, so a moving text keeps
    // its place through a layout.
    updateTimer();
}

void MarqueeLabel::didMoveToWindow() {
    Label::didMoveToWindow();
    restartScrolling();
}

void MarqueeLabel::restartScrolling() {
    scrollStart_ = base::RunLoop::main().now();
    setNeedsDisplay();
    updateTimer();
}

void MarqueeLabel::updateTimer() {
    const bool wanted = rate_ > 0 && needsScrolling() && window();
    if (!wanted) {
        if (timer_)
            timer_->invalidate();
        timer_.reset();
        return;
    }
    if (timer_)
        return;
    // Held weakly, so the timer does not keep the label alive.
    std::weak_ptr<View> weakSelf = weak_from_this();
    timer_ = base::Timer::scheduled(kFrameInterval, true, [weakSelf](base::Timer& timer) {
        auto self = std::static_pointer_cast<MarqueeLabel>(weakSelf.lock());
        if (!self)
            return timer.invalidate();
        // The bounds may have grown to fit the text since the last frame.
        if (!self->needsScrolling() || !self->window()) {
            timer.invalidate();
            // Without this reset, updateTimer would take the stopped timer for a running one and
            // never start another.
            self->timer_.reset();
            return;
        }
        self->markDirtyOnScreen(self->bounds());
    });
}

gfx::Rect MarqueeLabel::contentExtent(const PresentationState& state) const {
    return needsScrolling() ? state.bounds : Label::contentExtent(state);
}

void MarqueeLabel::drawContent(gfx::DrawingContext& context, const PresentationState& state) const {
    if (!needsScrolling())
        return Label::drawContent(context, state);
    drawScrolling(context, state.bounds, scrollOffsetAt(base::RunLoop::main().now()));
}

void MarqueeLabel::drawScrolling(gfx::DrawingContext& context, const gfx::Rect& bounds, double offset) const {
    const gfx::TextLayout& line = fullLine();
    const double loopLength = line.size().width + labelSpacing_;
    const double top = firstLineTop(bounds, 1);
    // Home puts the text's leading edge at the label's leading edge.
    const double x = direction_ == MarqueeDirection::Left ? bounds.minX() - offset
                                                          : bounds.maxX() - line.size().width + offset;
    // The copy trails by one loop length, so it reaches home just as the offset wraps to 0 and no
    // jump shows. Leftwards from 0 with a loop of 120 and offset 30, the text is at -30 and the
    // copy at 90.
    const double copyX = direction_ == MarqueeDirection::Left ? x + loopLength : x - loopLength;

    auto guard = context.saveState();
    context.clipToRect(bounds);
    cairo_t* cr = context.cairo();
    const bool fades = fadeLength_ > 0 && context.canDraw();
    // The text goes into a group of its own, so the mask fades it and not the background already
    // drawn.
    if (fades)
        cairo_push_group(cr);
    line.draw(context, {x, top}, textColor());
    line.draw(context, {copyX, top}, textColor());
    if (!fades)
        return;

    const double w = bounds.width();
    // A fraction of the width, at most one half so that the middle stops cannot cross: 10 points
    // of 80 give stops at 0.125 and 0.875.
    const double fade = std::min(fadeLength_, w / 2) / w;
    // The edge the text enters from always fades; the edge it leaves from only once it has moved.
    const bool leftFades = direction_ == MarqueeDirection::Right || offset > 0;
    const bool rightFades = direction_ == MarqueeDirection::Left || offset > 0;
    cairo_pattern_t* mask = cairo_pattern_create_linear(bounds.minX(), 0, bounds.maxX(), 0);
    cairo_pattern_add_color_stop_rgba(mask, 0, 0, 0, 0, leftFades ? 0 : 1);
    cairo_pattern_add_color_stop_rgba(mask, fade, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(mask, 1 - fade, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(mask, 1, 0, 0, 0, rightFades ? 0 : 1);
    cairo_pop_group_to_source(cr);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
}

} // namespace ui
