#pragma once
// Continuous for as long as its fingers are down, as pan and pinch are: the
// subclass decides when it begins and changes, this class how it ends.
//
//   event                                   state before     after
//   last finger lifts                       Began/Changed    Ended (action)
//   last finger lifts                       Possible         Failed
//   touches cancelled                       Began/Changed    Cancelled (action)
//   touches cancelled                       Possible         Failed
#include "platform/ui/GestureRecognizer.h"

namespace ui {

class ContinuousGestureRecognizer : public GestureRecognizer {
  public:
    ContinuousGestureRecognizer() : GestureRecognizer(Kind::Continuous) {}

  protected:
    void touchesEnded(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void touchesCancelled(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
};

} // namespace ui
