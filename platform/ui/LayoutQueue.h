#pragma once
// The views marked by setNeedsLayout, laid out together on the next
// main-queue turn. Only views in a window lay out then; the others wait for
// their own layoutIfNeeded. Views are held weakly. Main thread only.
#include <memory>
#include <vector>

#include "platform/ui/Forward.h"

namespace ui {

class LayoutQueue {
  public:
    static LayoutQueue& shared();
    // Queues a pass for the next turn unless one is already queued.
    void add(std::weak_ptr<View> view);

  private:
    LayoutQueue() = default;
    void runPass();

    std::vector<std::weak_ptr<View>> pending_;
    bool passQueued_ = false;
};

} // namespace ui
