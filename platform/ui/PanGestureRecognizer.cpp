/*
 * Turns finger movement into a running translation and a velocity, both kept in window coordinates
 * and converted only when a caller asks for them in a view. Each move updates both before it
 * changes the state, so code that reacts to the state reads current values. reset clears them for
 * the next gesture.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace ui {

gfx::Point PanGestureRecognizer::toView(gfx::Point v, const View* view) const {
    if (!view)
        return v;
    auto w = window_.lock();
    // Converting the origin as well and subtracting it cancels the view's position, leaving only
    // its scale and rotation. In a view scaled by 2, a window vector of (10, 0) reads (5, 0).
    auto a = view->convertPointFromView({0, 0}, w.get());
    auto b = view->convertPointFromView(v, w.get());
    return {b.x - a.x, b.y - a.y};
}

gfx::Point PanGestureRecognizer::fromView(gfx::Point v, const View* view) const {
    if (!view)
        return v;
    auto w = window_.lock();
    auto a = view->convertPointToView({0, 0}, w.get());
    auto b = view->convertPointToView(v, w.get());
    return {b.x - a.x, b.y - a.y};
}

gfx::Point PanGestureRecognizer::translationInView(const View* view) const {
    return toView(translation_, view);
}

void PanGestureRecognizer::setTranslation(gfx::Point translation, const View* view) {
    translation_ = fromView(translation, view);
    velocity_ = {};
}

gfx::Point PanGestureRecognizer::velocityInView(const View* view) const {
    return toView(velocity_, view);
}

void PanGestureRecognizer::touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches,
                                        const Event& event) {
    // The newest fingers beyond the maximum are the ones left out.
    for (auto it = touches.rbegin(); it != touches.rend(); ++it)
        if (numberOfTouches() > maxTouches_)
            ignoreTouch(*it, event);
    if (window_.expired() && !touches.empty())
        window_ = touches.front()->window();
    lastMoveTime_ = event.timestamp();
}

void PanGestureRecognizer::touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches,
                                        const Event& event) {
    size_t down = numberOfTouches();
    if (down == 0)
        return;
    // The centroid of all fingers down moves by the moved fingers' share.
    gfx::Point delta;
    for (auto& t : touches) {
        // Dividing by all fingers down gives the centroid: one of two fingers moving 10 points
        // adds 5.
        delta.x += (t->locationInWindow().x - t->previousLocationInWindow().x) / down;
        delta.y += (t->locationInWindow().y - t->previousLocationInWindow().y) / down;
    }
    translation_.x += delta.x;
    translation_.y += delta.y;
    double dt = event.timestamp() - lastMoveTime_;
    // Events with the same timestamp keep the last velocity, which avoids dividing by zero.
    if (dt > 0)
        velocity_ = {delta.x / dt, delta.y / dt};
    lastMoveTime_ = event.timestamp();

    bool enoughFingers = down >= minTouches_ && down <= maxTouches_;
    if (state() == State::Possible) {
        // Translation builds up while still Possible, so the distance covered before Began is part
        // of what callers read.
        if (enoughFingers && std::hypot(translation_.x, translation_.y) >= kStartDistance)
            setState(State::Began);
    } else if (down >= minTouches_) {
        // With fewer fingers than the minimum the translation still grows, but no change is
        // reported.
        setState(State::Changed);
    }
}

void PanGestureRecognizer::reset() {
    translation_ = {};
    velocity_ = {};
    window_.reset();
}

} // namespace ui
