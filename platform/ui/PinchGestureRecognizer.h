#pragma once
// Continuous, two fingers: begins when the distance between them has changed
// enough, changes while both are down and move, ends when both have lifted.
//
//   event                                   state before    after
//   span changed >= start change            Possible        Began (action), scale 1
//   a finger moves, both down               Began/Changed   Changed (action)
//   last finger lifts                       Began/Changed   Ended (action)
//   last finger lifts                       Possible        Failed
//   touches cancelled                       Began/Changed   Cancelled (action)
// A third finger is ignored (left to the view).
#include "platform/ui/ContinuousGestureRecognizer.h"

namespace ui {

class PinchGestureRecognizer : public ContinuousGestureRecognizer {
  public:
    static constexpr double kStartSpanChange = 10.0; // points the fingers' distance changes before it begins

    PinchGestureRecognizer() = default;
    std::string className() const override { return "PinchGestureRecognizer"; }

    // Distance between the fingers relative to the distance when the pinch
    // began (1.0 at Began). Setting it keeps the fingers' distance and resets
    // the velocity.
    double scale() const { return scale_; }
    void setScale(double scale);
    // Scale change per second, from the latest move.
    double velocity() const { return velocity_; }

  protected:
    void touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void reset() override;

  private:
    double span() const;

    double initialSpan_ = 0; // when the second finger landed
    double baseSpan_ = 0;    // the span that makes scale 1
    double scale_ = 1;
    double velocity_ = 0;
    double lastTime_ = 0;
};

} // namespace ui
