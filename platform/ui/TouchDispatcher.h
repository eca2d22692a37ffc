#pragma once
// Turns raw touches into touches on views: hit-tests the windows front-most
// first at touch-down (a window whose hit test answers nothing lets the touch
// reach the windows below), fixes the hit view, offers the touch to the
// enabled recognisers of the hit view and its ancestors, and then hands each
// phase to those recognisers and, after them, to the hit view's own touch
// handlers, honouring cancelsTouchesInView / delaysTouchesBegan /
// delaysTouchesEnded.
//
// Threading: main thread only. Time stamps come from the main run loop's clock.
// Bad input (a Began for a finger already down, a move for an unknown finger,
// a location that is not a number) is logged on one line and skipped.
#include "platform/ui/GestureCoordinator.h"
#include "platform/ui/Touch.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ui {

class TouchDispatcher {
  public:
    using WindowList = std::function<std::vector<std::shared_ptr<Window>>()>;

    // `windows` answers the shown windows, front-most first.
    explicit TouchDispatcher(WindowList windows);
    // The process's dispatcher, over Application::shared().windows().
    static TouchDispatcher& shared();

    void dispatch(const RawTouchEvent& event);
    // Cancels every finger that is down (the window lost its input).
    void cancelAllTouches();

    GestureCoordinator& coordinator() { return coordinator_; }
    // Fingers currently down.
    std::vector<std::shared_ptr<Touch>> touches() const;

    // Where a screen point lies in `window`'s coordinates (its center and
    // transform place it on the screen).
    static gfx::Point screenToWindow(const Window& window, gfx::Point screen);

  private:
    struct ViewDelivery {
        std::shared_ptr<Touch> touch;
        bool began = false;     // the view has seen Began
        bool beganHeld = false; // Began withheld by delaysTouchesBegan
        bool endHeld = false;   // Ended withheld by delaysTouchesEnded
        bool done = false;      // Ended or Cancelled seen, or the touch was taken by a recogniser
    };
    std::shared_ptr<Touch> beginTouch(const RawTouch& raw, double now);
    void deliverToViews(TouchPhase phase, const std::vector<std::shared_ptr<Touch>>& touches,
                        const Event& event);
    void takeFromViews(const std::vector<std::shared_ptr<Touch>>& touches);
    void flushHeld();
    ViewDelivery* deliveryFor(const Touch& touch);
    static void send(TouchPhase phase, const std::vector<std::shared_ptr<Touch>>& touches,
                     const Event& event);

    WindowList windows_;
    GestureCoordinator coordinator_;
    std::map<uint64_t, std::shared_ptr<Touch>> live_;
    std::map<uint64_t, gfx::Point> lastScreen_;
    std::vector<ViewDelivery> deliveries_;
    double lastEndTime_ = -1e300;
    gfx::Point lastEndLocation_;
    unsigned lastTapCount_ = 0;
    bool flushing_ = false;
};

} // namespace ui
