// View's coordinate conversion: from a view's bounds to another view's, to
// its root's and to the screen's, on model values.
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

// Climbs the superviews, appending each step after those below it, so the innermost applies first.
// The root's own placement is left out. With plain offsets, a view at (10, 20) in a superview at
// (5, 5) of the root takes (0, 0) to (10, 20), then (15, 25).
gfx::AffineTransform View::transformToRoot() const {
    gfx::AffineTransform t;
    for (const View* v = this;;) {
        auto parent = v->superview_.lock();
        if (!parent)
            break;
        t = t.concat(v->modelState().toSuperview());
        v = parent.get();
    }
    return t;
}

namespace {
// Root coordinates to screen: a window is placed by its own center and transform.
gfx::AffineTransform rootPlacement(const View& root) {
    if (auto* w = dynamic_cast<const Window*>(&root))
        return w->modelState().toSuperview();
    // A root that is no window adds nothing, so its own coordinates stand in for the screen's.
    return {};
}
} // namespace

gfx::AffineTransform View::transformToScreen() const {
    return transformToRoot().concat(rootPlacement(*rootView()));
}

gfx::Point View::convertPointToView(gfx::Point point, const View* to) const {
    // A null target means this view's root, not the screen.
    if (!to)
        return transformToRoot().apply(point);
    // Under one root the window placement would cancel out, so root coordinates are enough;
    // different roots meet only in screen coordinates.
    if (rootView() == to->rootView())
        return to->transformToRoot().inverted().apply(transformToRoot().apply(point));
    return to->transformToScreen().inverted().apply(transformToScreen().apply(point));
}

gfx::Point View::convertPointFromView(gfx::Point point, const View* from) const {
    if (!from)
        return transformToRoot().inverted().apply(point);
    return from->convertPointToView(point, this);
}

gfx::Rect View::convertRectToView(gfx::Rect rect, const View* to) const {
    // The whole path becomes one transform applied once, so no intermediate rect is made in root
    // or screen coordinates.
    gfx::AffineTransform t;
    if (!to)
        t = transformToRoot();
    else if (rootView() == to->rootView())
        t = transformToRoot().concat(to->transformToRoot().inverted());
    else
        t = transformToScreen().concat(to->transformToScreen().inverted());
    return t.apply(rect);
}

gfx::Rect View::convertRectFromView(gfx::Rect rect, const View* from) const {
    if (!from)
        return transformToRoot().inverted().apply(rect);
    return from->convertRectToView(rect, this);
}

std::optional<gfx::Rect> View::screenRect() const {
    // Without a window at the root there is no real screen position, although transformToScreen
    // would still give numbers.
    if (!dynamic_cast<const Window*>(rootView()))
        return std::nullopt;
    return transformToScreen().apply(bounds_);
}

} // namespace ui
