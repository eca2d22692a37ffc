#pragma once
// One finger on the screen, from touch-down to lift, and the raw input the
// application receives for it.
//
// Threading: main thread only. Ownership: the touch dispatcher owns the live
// touches; recognisers and views see them through shared pointers for the
// duration of a handler and may keep them. The hit view and window are held
// weakly: a touch never keeps a view alive.
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {

class GestureRecognizer;
class View;
class Window;

enum class TouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

// Two touch-downs at most this far apart in time and space count as one
// multi-tap (the touch's tapCount and the tap recogniser's defaults).
inline constexpr double kMultiTapInterval = 0.35;
inline constexpr double kMultiTapDistance = 45.0;

// One finger's change as the application receives it (from the window, a
// scenario or a test). `id` names the finger from its Began to its Ended or
// Cancelled; `location` is in screen points.
struct RawTouch {
    uint64_t id = 0;
    TouchPhase phase = TouchPhase::Began;
    gfx::Point location;
    double force = 0;
    double maximumPossibleForce = 0;
};

// Everything that changed at one moment. The application stamps it with the
// run loop's clock when it receives it.
struct RawTouchEvent {
    std::vector<RawTouch> touches;
};

class Touch {
  public:
    Touch(uint64_t identity, double timestamp, gfx::Point locationInWindow, std::shared_ptr<Window> window,
          std::shared_ptr<View> view);

    uint64_t identity() const { return identity_; }
    TouchPhase phase() const { return phase_; }
    double timestamp() const { return timestamp_; }
    unsigned tapCount() const { return tapCount_; }
    // Force is 1.0 for an average touch; the maximum is 0 on a screen that
    // measures no pressure.
    double force() const { return force_; }
    double maximumPossibleForce() const { return maximumPossibleForce_; }

    // Fixed at touch-down; empty once the view or window has gone.
    std::shared_ptr<View> view() const { return view_.lock(); }
    std::shared_ptr<Window> window() const { return window_.lock(); }

    // In the window's coordinates.
    gfx::Point locationInWindow() const { return location_; }
    gfx::Point previousLocationInWindow() const { return previousLocation_; }
    // In `view`'s coordinates; nullptr means the window's.
    gfx::Point locationInView(const View* view) const;
    gfx::Point previousLocationInView(const View* view) const;

    // The recognisers this touch was offered to at touch-down (those that
    // accepted it and are still tracking it).
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers() const;

    // The dispatcher's side: a new phase with its place, time and force.
    void update(TouchPhase phase, double timestamp, gfx::Point locationInWindow, double force,
                double maximumPossibleForce);
    void setTapCount(unsigned count) { tapCount_ = count; }
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);

  private:
    gfx::Point convert(gfx::Point inWindow, const View* view) const;

    uint64_t identity_;
    TouchPhase phase_ = TouchPhase::Began;
    double timestamp_;
    gfx::Point location_;
    gfx::Point previousLocation_;
    unsigned tapCount_ = 1;
    double force_ = 0;
    double maximumPossibleForce_ = 0;
    std::weak_ptr<Window> window_;
    std::weak_ptr<View> view_;
    std::vector<std::weak_ptr<GestureRecognizer>> recognizers_;
};

} // namespace ui
