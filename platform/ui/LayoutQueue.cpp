/*
 * Gathers layout requests into one main-queue pass, which lays out from the root of each surviving
 * view's tree if that root is a Window.
 */
#include "platform/ui/LayoutQueue.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/Window.h"

namespace ui {

LayoutQueue& LayoutQueue::shared() {
    static LayoutQueue queue;
    return queue;
}

void LayoutQueue::add(std::weak_ptr<View> view) {
    pending_.push_back(std::move(view));
    if (!passQueued_) {
        passQueued_ = true;
        base::RunLoop::main().post([this] { runPass(); });
    }
}

void LayoutQueue::runPass() {
    // Reset before any layout runs, so that views added meanwhile go into a fresh list and queue
    // another pass.
    passQueued_ = false;
    auto views = std::move(pending_);
    pending_.clear();
    for (auto& weak : views) {
        auto view = weak.lock();
        if (!view)
            continue;
        std::shared_ptr<View> top = view;
        while (auto parent = top->superview())
            top = parent;
        if (std::dynamic_pointer_cast<Window>(top))
            top->layoutIfNeeded();
    }
}

} // namespace ui
