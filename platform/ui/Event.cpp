/*
 * Holds the touches of one moment and filters them by view, window or gesture recogniser. The
 * filters return new lists in the order of the stored touches, and the lists share ownership of
 * the touches.
 */
#include "platform/ui/Event.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

Event::Event(double timestamp, std::vector<std::shared_ptr<Touch>> allTouches)
    : timestamp_(timestamp), touches_(std::move(allTouches)) {}

std::vector<std::shared_ptr<Touch>> Event::touchesForView(const View* view) const {
    std::vector<std::shared_ptr<Touch>> out;
    // A touch that has no view, or a null argument, gives no match.
    for (auto& t : touches_)
        if (auto v = t->view(); v && view && v->isDescendantOfView(view))
            out.push_back(t);
    return out;
}

std::vector<std::shared_ptr<Touch>> Event::touchesForWindow(const Window* window) const {
    std::vector<std::shared_ptr<Touch>> out;
    for (auto& t : touches_)
        if (auto w = t->window(); w && w.get() == window)
            out.push_back(t);
    return out;
}

std::vector<std::shared_ptr<Touch>>
Event::touchesForGestureRecognizer(const GestureRecognizer* recognizer) const {
    std::vector<std::shared_ptr<Touch>> out;
    for (auto& t : touches_) {
        auto rs = t->gestureRecognizers();
        // Recognisers are compared by identity, and one touch can belong to several, so it may
        // appear in the answers for each of them.
        if (std::any_of(rs.begin(), rs.end(), [&](auto& r) { return r.get() == recognizer; }))
            out.push_back(t);
    }
    return out;
}

} // namespace ui
