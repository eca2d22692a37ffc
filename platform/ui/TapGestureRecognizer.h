#pragma once
// Discrete: recognised when the required number of fingers tapped the required
// number of times, each tap staying within the allowable movement and each
// next tap landing within the inter-tap window of the previous lift.
//
//   event                               state before  after
//   more fingers than required          Possible      Failed
//   a finger moves beyond the allowance Possible      Failed
//   last finger of a tap lifts, taps    Possible      Recognized (action)
//     complete
//   last finger lifts, taps still due   Possible      Possible, window timer runs
//   window timer fires                  Possible      Failed
//   next tap lands too far away         Possible      Failed
#include "platform/base/Timer.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Touch.h"

namespace ui {

class TapGestureRecognizer : public GestureRecognizer {
  public:
    static constexpr double kMaximumTapInterval = kMultiTapInterval; // seconds from lift to next touch-down
    static constexpr double kAllowableMovement = 10.0; // points a finger may wander during a tap
    static constexpr double kMaximumTapSeparation = kMultiTapDistance; // points between taps of one gesture

    TapGestureRecognizer() : GestureRecognizer(Kind::Discrete) {}
    ~TapGestureRecognizer() override;
    std::string className() const override { return "TapGestureRecognizer"; }

    unsigned numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(unsigned n) { tapsRequired_ = n ? n : 1; }
    unsigned numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(unsigned n) { touchesRequired_ = n ? n : 1; }

    // Where the first tap landed (centroid of its fingers).
    gfx::Point locationInView(const View* view) const override;
    // A tap never keeps a tap that wants more taps from being recognised.
    bool canPreventGestureRecognizer(const GestureRecognizer& other) const override;

  protected:
    void touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void touchesEnded(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void touchesCancelled(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void reset() override;
    bool awaitsFurtherTouches() const override { return windowTimer_ && windowTimer_->isValid(); }

  private:
    void stopTimer();

    unsigned tapsRequired_ = 1;
    unsigned touchesRequired_ = 1;
    unsigned tapsDone_ = 0;
    unsigned fingersThisTap_ = 0;
    std::vector<std::pair<const Touch*, gfx::Point>> starts_; // window coordinates
    gfx::Point firstTap_;
    std::weak_ptr<Window> window_;
    std::shared_ptr<base::Timer> windowTimer_;
};

} // namespace ui
