/*
 * Draws a flat bar as two rectangles, the full track and then the filled part over it. Setters
 * redraw only on a real change, and the geometry is computed from the bounds passed in, so drawing
 * follows animated bounds.
 */
#include "platform/ui/ProgressView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/DrawingContext.h"

namespace ui {

ProgressView::ProgressView(gfx::Rect frame) : View(frame) {}

ProgressView::ProgressView(ProgressViewStyle style) : View(gfx::Rect(0, 0, 0, kBarHeight)), style_(style) {}

void ProgressView::setStyle(ProgressViewStyle style) {
    if (style == style_)
        return;
    style_ = style;
    setNeedsDisplay();
}

void ProgressView::setProgress(double progress) {
    // NaN is caught first because clamp would let it through, and as it never equals itself the
    // check below would always see a change.
    progress = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
    if (progress == progress_)
        return;
    progress_ = progress;
    setNeedsDisplay();
}

void ProgressView::setProgressTintColor(gfx::Color color) {
    if (color == progressTint_)
        return;
    progressTint_ = color;
    setNeedsDisplay();
}

void ProgressView::setTrackTintColor(gfx::Color color) {
    if (color == trackTint_)
        return;
    trackTint_ = color;
    setNeedsDisplay();
}

gfx::Rect ProgressView::trackRect(const gfx::Rect& bounds) const {
    // Bounds shorter than the bar shrink it, so it never sticks out below.
    return {bounds.minX(), bounds.minY(), bounds.width(), std::min(kBarHeight, bounds.height())};
}

gfx::Rect ProgressView::progressRect(const gfx::Rect& bounds, double progress) const {
    gfx::Rect track = trackRect(bounds);
    // Clamped again because callers can pass any progress here: 0.25 of a 200 point track fills
    // 50, and 1.5 fills all 200.
    track.size.width *= std::clamp(progress, 0.0, 1.0);
    return track;
}

gfx::Size ProgressView::sizeThatFits(gfx::Size size) const {
    // Keeps the offered width and ignores the offered height.
    return {size.width, kBarHeight};
}

void ProgressView::drawContent(gfx::DrawingContext& context, const PresentationState& state) const {
    context.setFillColor(trackTint_);
    context.fillRect(trackRect(state.bounds));
    const gfx::Rect filled = progressRect(state.bounds, progress_);
    if (filled.isEmpty())
        return;
    context.setFillColor(progressTint_);
    context.fillRect(filled);
}

} // namespace ui
