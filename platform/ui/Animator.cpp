#include "platform/ui/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/base/RunLoop.h"
#include "platform/ui/DisplayTracker.h"
#include "platform/ui/View.h"

namespace ui {

void AnimationGroup::addChangeEnding(double endTime) {
    endTime_ = std::max(endTime_, endTime);
}

void AnimationGroup::commit() {
    // The queued closure shares ownership, so the group lives until its completion has run.
    auto self = shared_from_this();
    auto finish = [self] {
        // Ended changes leave the animating set before their completion hears of it.
        Animator::shared().hasRunningAnimations();
        if (self->completion_)
            self->completion_(self->finished_);
    };
    // The initial -1 still stands, so no change was recorded; the completion is queued, never
    // called from inside commit.
    if (endTime_ < 0) {
        base::MainQueue::async(finish);
        return;
    }
    if (std::isinf(endTime_))
        return; // repeats forever: never completes
    base::MainQueue::after(std::max(0.0, endTime_ - base::RunLoop::main().now()), finish);
}

Animator& Animator::shared() {
    static Animator animator;
    return animator;
}

void Animator::viewStartedAnimating(const std::shared_ptr<View>& view) {
    if (!view)
        return;
    for (const auto& w : animating_)
        if (w.lock() == view)
            return;
    animating_.push_back(view);
}

bool Animator::hasRunningAnimations() {
    double now = base::RunLoop::main().now();
    std::erase_if(animating_, [&](const std::weak_ptr<View>& w) {
        auto view = w.lock();
        if (!view)
            return true;
        // Where the view showed while it animated is not known here: its screen is drawn whole.
        if (view->pruneFinished(now))
            if (auto* tracker = view->displayTracker())
                tracker->markAllDirty();
        bool running = view->hasRunningAnimations();
        return !running;
    });
    return !animating_.empty();
}

} // namespace ui
