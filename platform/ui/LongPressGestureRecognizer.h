#pragma once
// Continuous: begins when the required fingers have stayed down, within the
// allowable movement, for the minimum duration (on a timer, without a touch
// event); changes when a finger moves; ends when a finger lifts.
//
//   event                                   state before    after
//   required fingers down                   Possible        Possible, timer runs
//   a finger moves beyond the allowance     Possible        Failed
//   more fingers than required              Possible        Failed
//   timer fires                             Possible        Began (action)
//   a finger moves                          Began/Changed   Changed (action)
//   a finger lifts                          Began/Changed   Ended (action)
//   a finger lifts                          Possible        Failed
#include "platform/base/Timer.h"
#include "platform/ui/GestureRecognizer.h"

namespace ui {

class LongPressGestureRecognizer : public GestureRecognizer {
  public:
    static constexpr double kMinimumPressDuration = 0.5; // seconds
    static constexpr double kAllowableMovement = 10.0;   // points before it begins

    LongPressGestureRecognizer() : GestureRecognizer(Kind::Continuous) {}
    ~LongPressGestureRecognizer() override;
    std::string className() const override { return "LongPressGestureRecognizer"; }

    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds >= 0 ? seconds : 0; }
    double allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(double points) { allowableMovement_ = points >= 0 ? points : 0; }
    unsigned numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(unsigned n) { touchesRequired_ = n ? n : 1; }

  protected:
    void touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void touchesEnded(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void touchesCancelled(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void reset() override;

  private:
    void stopTimer();

    double minimumPressDuration_ = kMinimumPressDuration;
    double allowableMovement_ = kAllowableMovement;
    unsigned touchesRequired_ = 1;
    std::vector<std::pair<const Touch*, gfx::Point>> starts_; // window coordinates
    std::shared_ptr<base::Timer> timer_;
};

} // namespace ui
