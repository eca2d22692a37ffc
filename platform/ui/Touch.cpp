/*
 * Stores one finger's latest and previous positions in window coordinates and converts them to a
 * view's coordinates only when asked. The view, window and recognisers are held weakly, so readers
 * must expect them to have gone.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

// Both positions start at the touch-down point, so the movement reads as zero until the first
// update.
Touch::Touch(uint64_t identity, double timestamp, gfx::Point locationInWindow, std::shared_ptr<Window> window,
             std::shared_ptr<View> view)
    : identity_(identity), timestamp_(timestamp), location_(locationInWindow),
      previousLocation_(locationInWindow), window_(window), view_(view) {}

gfx::Point Touch::convert(gfx::Point inWindow, const View* view) const {
    if (!view)
        return inWindow;
    auto window = window_.lock();
    return view->convertPointFromView(inWindow, window.get());
}

gfx::Point Touch::locationInView(const View* view) const {
    return convert(location_, view);
}

gfx::Point Touch::previousLocationInView(const View* view) const {
    return convert(previousLocation_, view);
}

// Recognisers that no longer exist are left out, and the returned shared pointers keep the others
// alive while the caller uses them.
std::vector<std::shared_ptr<GestureRecognizer>> Touch::gestureRecognizers() const {
    std::vector<std::shared_ptr<GestureRecognizer>> out;
    for (auto& weak : recognizers_)
        if (auto r = weak.lock())
            out.push_back(r);
    return out;
}

void Touch::update(TouchPhase phase, double timestamp, gfx::Point locationInWindow, double force,
                   double maximumPossibleForce) {
    phase_ = phase;
    timestamp_ = timestamp;
    // Must come before location_ is overwritten. Each update shifts the pair, so one that repeats
    // the same place makes the two equal.
    previousLocation_ = location_;
    location_ = locationInWindow;
    force_ = force;
    maximumPossibleForce_ = maximumPossibleForce;
}

void Touch::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    recognizers_.push_back(recognizer);
}

void Touch::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    // Erases each entry for this recogniser and also clears out those whose recogniser has gone.
    std::erase_if(recognizers_, [&](const std::weak_ptr<GestureRecognizer>& w) {
        auto r = w.lock();
        return !r || r.get() == recognizer;
    });
}

} // namespace ui
