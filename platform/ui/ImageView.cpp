/*
 * Shows one image whose place in the bounds is worked out anew from image size, bounds and mode.
 * drawContent and contentExtent both call imageRect with the same arguments, so the reported
 * extent matches what is painted. The setters return early on an equal value and otherwise ask for
 * a redraw.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>

#include "platform/graphics/DrawingContext.h"

namespace ui {

ImageView::ImageView(gfx::Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(gfx::ImageRef image)
    : ImageView(gfx::Rect({0, 0}, image ? image->size() : gfx::Size{})) {
    // Moved only here, since the delegated constructor has to read the size first.
    image_ = std::move(image);
}

void ImageView::setImage(gfx::ImageRef image) {
    if (image == image_)
        return;
    image_ = std::move(image);
    setNeedsDisplay();
}

void ImageView::setContentMode(ContentMode mode) {
    if (mode == contentMode_)
        return;
    contentMode_ = mode;
    setNeedsDisplay();
}

gfx::Rect ImageView::imageRect(gfx::Size imageSize, const gfx::Rect& bounds, ContentMode mode) {
    // Guards the divisions below; an image without area gets the whole bounds.
    if (imageSize.width <= 0 || imageSize.height <= 0)
        return bounds;
    const gfx::Point mid = bounds.center();
    gfx::Size size = imageSize;
    switch (mode) {
    case ContentMode::ScaleToFill:
        return bounds;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // For a 100x50 image in 200x200 bounds at the origin, sx is 2 and sy is 4: fit gives
        // 200x100 at (0, 50), fill 400x200 at (-100, 0).
        const double sx = bounds.width() / imageSize.width, sy = bounds.height() / imageSize.height;
        const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        size = {imageSize.width * s, imageSize.height * s};
        break;
    }
    case ContentMode::Center:
        break;
    }
    return {mid.x - size.width / 2, mid.y - size.height / 2, size.width, size.height};
}

gfx::Size ImageView::sizeThatFits(gfx::Size) const {
    return image_ ? image_->size() : gfx::Size{};
}

void ImageView::drawContent(gfx::DrawingContext& context, const PresentationState& state) const {
    if (!image_)
        return;
    context.drawImage(image_.get(), imageRect(image_->size(), state.bounds, contentMode_));
}

gfx::Rect ImageView::contentExtent(const PresentationState& state) const {
    if (!image_)
        return state.bounds;
    return state.bounds.unionWith(imageRect(image_->size(), state.bounds, contentMode_));
}

} // namespace ui
