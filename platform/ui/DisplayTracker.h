#pragma once
// What on one screen needs drawing again; each Screen owns one. Every model
// change of a view in a window on that screen, every layout, added or removed
// view and ended animation there marks its rectangle (screen coordinates,
// points) dirty; the screen's renderer draws when needsDisplay() is true, may
// clip to damage(), and calls didDisplay() after a frame. A still screen
// stays clean. Main thread only.
#include <vector>

#include "platform/graphics/Geometry.h"

namespace ui {

class DisplayTracker {
  public:
    DisplayTracker() = default;
    DisplayTracker(const DisplayTracker&) = delete;
    DisplayTracker& operator=(const DisplayTracker&) = delete;

    void markDirty(const gfx::Rect& screenRect);
    // Something changed whose extent is unknown (a new window, a rotation).
    void markAllDirty();

    // Dirty since the last frame, or an animation runs (its frames must keep coming).
    bool needsDisplay() const;
    // The whole screen must be drawn: nothing drawn yet, an unknown change, or
    // an animation runs or ran at the last frame (animated views move between
    // frames, and may have been drawn away from where they come to rest).
    bool isAllDirty() const;
    // Dirty rectangles since the last frame (empty when all is dirty).
    const std::vector<gfx::Rect>& damage() const { return damage_; }
    // Any block, transition or layer animation still running in the process.
    bool hasRunningAnimations() const;
    void didDisplay();

  private:
    std::vector<gfx::Rect> damage_;
    bool allDirty_ = true;
    bool animatedLastFrame_ = false;
};

} // namespace ui
