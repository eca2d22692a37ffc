#pragma once
// Discrete: recognised when the required fingers travel far enough, quickly
// enough, close enough to one of the allowed directions.
//
//   event                                      state before  after
//   more fingers than required                 Possible      Failed
//   moved >= decision distance, no allowed     Possible      Failed
//     direction within the angle
//   moved >= minimum distance along an         Possible      Recognized (action)
//     allowed direction, within the angle
//   maximum duration passes                    Possible      Failed
//   fingers lift first                         Possible      Failed
#include "platform/base/Timer.h"
#include "platform/ui/GestureRecognizer.h"

namespace ui {

namespace SwipeDirection {
inline constexpr unsigned Right = 1;
inline constexpr unsigned Left = 2;
inline constexpr unsigned Up = 4;
inline constexpr unsigned Down = 8;
} // namespace SwipeDirection

class SwipeGestureRecognizer : public GestureRecognizer {
  public:
    static constexpr double kMinimumDistance = 50.0;  // points along the direction
    static constexpr double kMaximumDuration = 0.5;   // seconds from touch-down to the minimum distance
    static constexpr double kMaximumAngle = 30.0;     // degrees off the direction's axis
    static constexpr double kDecisionDistance = 10.0; // points moved before the direction is judged

    SwipeGestureRecognizer() : GestureRecognizer(Kind::Discrete) {}
    ~SwipeGestureRecognizer() override;
    std::string className() const override { return "SwipeGestureRecognizer"; }

    unsigned direction() const { return direction_; }
    void setDirection(unsigned mask) { direction_ = mask; }
    unsigned numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(unsigned n) { touchesRequired_ = n ? n : 1; }

    // Where the swipe began (centroid of its fingers).
    gfx::Point locationInView(const View* view) const override;

  protected:
    void touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void touchesEnded(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void touchesCancelled(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void reset() override;

  private:
    gfx::Point centroid() const;
    void stopTimer();

    unsigned direction_ = SwipeDirection::Right;
    unsigned touchesRequired_ = 1;
    bool started_ = false;
    gfx::Point start_; // window coordinates
    std::weak_ptr<Window> window_;
    std::shared_ptr<base::Timer> timer_;
};

} // namespace ui
