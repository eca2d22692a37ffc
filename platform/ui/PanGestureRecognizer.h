#pragma once
// Continuous: begins once enough fingers have moved far enough together,
// changes on every move, ends when the last finger lifts.
//
//   event                                   state before     after
//   fingers' centroid moved >= start        Possible         Began (action)
//     distance with min..max fingers down
//   a finger moves, >= min fingers down     Began/Changed    Changed (action)
//   last finger lifts                       Began/Changed    Ended (action)
//   last finger lifts                       Possible         Failed
//   touches cancelled                       Began/Changed    Cancelled (action)
// Fingers beyond the maximum are ignored (left to the view).
#include "platform/ui/ContinuousGestureRecognizer.h"

#include <limits>

namespace ui {

class PanGestureRecognizer : public ContinuousGestureRecognizer {
  public:
    static constexpr double kStartDistance = 10.0; // points the fingers move before the pan begins

    PanGestureRecognizer() = default;
    std::string className() const override { return "PanGestureRecognizer"; }

    size_t minimumNumberOfTouches() const { return minTouches_; }
    void setMinimumNumberOfTouches(size_t n) { minTouches_ = n ? n : 1; }
    size_t maximumNumberOfTouches() const { return maxTouches_; }
    void setMaximumNumberOfTouches(size_t n) { maxTouches_ = n ? n : 1; }

    // Cumulative movement of the fingers' centroid since the pan started
    // (including the start distance), in `view`'s coordinates (nullptr: window).
    gfx::Point translationInView(const View* view) const;
    // Replaces the translation; the velocity starts again from zero.
    void setTranslation(gfx::Point translation, const View* view);
    // Points per second in `view`'s coordinates, from the latest move.
    gfx::Point velocityInView(const View* view) const;

  protected:
    void touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void reset() override;

  private:
    gfx::Point toView(gfx::Point windowVector, const View* view) const;
    gfx::Point fromView(gfx::Point viewVector, const View* view) const;

    size_t minTouches_ = 1;
    size_t maxTouches_ = std::numeric_limits<size_t>::max();
    gfx::Point translation_; // window coordinates
    gfx::Point velocity_;    // window points per second
    double lastMoveTime_ = 0;
    std::weak_ptr<Window> window_;
};

} // namespace ui
