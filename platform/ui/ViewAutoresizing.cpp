// View's autoresizing: how a bounds size change moves and resizes the
// subviews by their autoresizing masks.
#include "platform/ui/View.h"

#include <algorithm>
#include <utility>

namespace ui {

void View::resizeSubviews(gfx::Size oldSize) {
    setNeedsLayout();
    if (!autoresizesSubviews_)
        return;
    auto subviews = subviews_;
    for (const auto& sub : subviews)
        sub->applyAutoresizing(oldSize, bounds_.size);
}

namespace {
// Shares `delta` between the flexible parts of one axis in proportion to their
// sizes (equally when they are all zero); answers the new (lead, size).
std::pair<double, double> resizeAxis(double lead, double size, double trail, double delta, bool flexLead,
                                     bool flexSize, bool flexTrail) {
    double parts[3] = {lead, size, trail};
    bool flex[3] = {flexLead, flexSize, flexTrail};
    double total = 0;
    int count = 0;
    for (int i = 0; i < 3; ++i)
        if (flex[i])
            total += parts[i], ++count;
    if (count == 0)
        return {lead, size};
    double share[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        if (flex[i])
            share[i] = total != 0 ? delta * parts[i] / total : delta / count;
    return {lead + share[0], size + share[1]};
}
} // namespace

void View::applyAutoresizing(gfx::Size oldSuper, gfx::Size newSuper) {
    unsigned m = autoresizingMask_;
    if (m == Autoresizing::None)
        return;
    gfx::Rect f = frame();
    auto [x, w] = resizeAxis(f.minX(), f.width(), oldSuper.width - f.maxX(), newSuper.width - oldSuper.width,
                             m & Autoresizing::FlexibleLeftMargin, m & Autoresizing::FlexibleWidth,
                             m & Autoresizing::FlexibleRightMargin);
    auto [y, h] = resizeAxis(f.minY(), f.height(), oldSuper.height - f.maxY(),
                             newSuper.height - oldSuper.height, m & Autoresizing::FlexibleTopMargin,
                             m & Autoresizing::FlexibleHeight, m & Autoresizing::FlexibleBottomMargin);
    setFrame({x, y, std::max(0.0, w), std::max(0.0, h)});
}

} // namespace ui
