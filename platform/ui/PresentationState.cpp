/*
 * Places a view in its superview by moving its anchor to the origin, applying the transform there,
 * then moving the anchor to the center.
 */
#include "platform/ui/PresentationState.h"

namespace ui {

gfx::AffineTransform PresentationState::toSuperview() const {
    gfx::Point anchor{bounds.origin.x + anchorPoint.x * bounds.size.width,
                      bounds.origin.y + anchorPoint.y * bounds.size.height};
    // The order makes rotation and scaling pivot on the anchor.
    return gfx::AffineTransform::makeTranslation(-anchor.x, -anchor.y)
        .concat(transform)
        .concat(gfx::AffineTransform::makeTranslation(center.x, center.y));
}

gfx::Rect PresentationState::frame() const {
    return toSuperview().apply(bounds);
}

} // namespace ui
