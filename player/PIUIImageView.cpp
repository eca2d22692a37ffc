/*
 * Ignores both the point and the event, so even points beyond the view's bounds pass.
 */
#include "player/PIUIImageView.h"

bool PIUIImageView::pointInside(gfx::Point, const ui::Event*) {
    return true;
}
