#pragma once
// Recognises a firm press: begins when the touch's pressure, as a fraction of
// the most the screen can measure, reaches minimumForce, and fails whenever a
// touch event carries another number of touches than numberOfTouchesRequired.
//
//   event          asks for, in this order
//   touch-down     (handleForceWithTouches)
//   move           (handleForceWithTouches); still Possible and further
//                  than kAllowableMovement from the touch-down: Failed
//   lift           Ended, then (handleForceWithTouches)
//   cancel         nothing (left to the base)
//
//   handleForceWithTouches: Failed when the count is wrong (and carry on);
//   currentForce ← force / maximum; below the threshold or no number: stop;
//   Began → Changed; then anything but Changed → Began.
//
// A screen without pressure reports a maximum of 0, so the fraction is not a
// number: the recogniser fails at that touch's first event. A touch that moves
// further than kAllowableMovement from where it went down before the press
// was firm enough fails the recogniser too, as a long press fails.
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LongPressGestureRecognizer.h"

#include <cstdint>

class QVForceTouchGestureRecognizer : public ui::GestureRecognizer {
  public:
    // Points a touch may move before it reaches the threshold (a long press's allowance).
    static constexpr double kAllowableMovement = ui::LongPressGestureRecognizer::kAllowableMovement;

    QVForceTouchGestureRecognizer() : GestureRecognizer(Kind::Continuous) {}

    uint64_t numberOfTouchesRequired() const { return numberOfTouchesRequired_; }
    void setNumberOfTouchesRequired(uint64_t count) { numberOfTouchesRequired_ = count; }
    double minimumForce() const { return minimumForce_; }
    void setMinimumForce(double force) { minimumForce_ = force; }
    // The last measured pressure, as a fraction of the maximum possible force.
    double currentForce() const { return currentForce_; }
    void setCurrentForce(double force) { currentForce_ = force; }

    void handleForceWithTouches(const std::vector<std::shared_ptr<ui::Touch>>& touches);

    std::string className() const override { return "QVForceTouchGestureRecognizer"; }

  protected:
    void touchesBegan(const std::vector<std::shared_ptr<ui::Touch>>& touches,
                      const ui::Event& event) override;
    void touchesMoved(const std::vector<std::shared_ptr<ui::Touch>>& touches,
                      const ui::Event& event) override;
    void touchesEnded(const std::vector<std::shared_ptr<ui::Touch>>& touches,
                      const ui::Event& event) override;

  private:
    uint64_t numberOfTouchesRequired_ = 1;
    double minimumForce_ = 0.0;
    double currentForce_ = 0.0;
    gfx::Point pressedAt_; // window coordinates of the touch-down
};
