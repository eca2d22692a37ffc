#include "platform/ui/DisplayTracker.h"

#include "platform/ui/Animator.h"

namespace ui {

void DisplayTracker::markDirty(const gfx::Rect& screenRect) {
    if (allDirty_ || screenRect.isEmpty())
        return;
    gfx::Rect r = screenRect.standardized();
    // Merge into an overlapping rectangle so the list stays short.
    for (auto& d : damage_) {
        if (d.intersects(r)) {
            d = d.unionWith(r);
            return;
        }
    }
    damage_.push_back(r);
}

void DisplayTracker::markAllDirty() {
    allDirty_ = true;
    damage_.clear();
}

bool DisplayTracker::hasRunningAnimations() const {
    return Animator::shared().hasRunningAnimations();
}

bool DisplayTracker::needsDisplay() const {
    // Asked first: ending animations mark the screen dirty for their last frame.
    bool running = hasRunningAnimations();
    return running || allDirty_ || animatedLastFrame_ || !damage_.empty();
}

bool DisplayTracker::isAllDirty() const {
    return allDirty_ || animatedLastFrame_ || hasRunningAnimations();
}

void DisplayTracker::didDisplay() {
    allDirty_ = false;
    damage_.clear();
    // Where the last frame showed an animated view is known to no one once the
    // animation is over (a shake ends away from where the view rests), so the
    // frame after the last animated one is drawn whole too.
    animatedLastFrame_ = hasRunningAnimations();
}

} // namespace ui
