#include "platform/ui/ContinuousGestureRecognizer.h"

namespace ui {

void ContinuousGestureRecognizer::touchesEnded(const std::vector<std::shared_ptr<Touch>>&, const Event&) {
    if (numberOfTouches() > 0)
        return;
    setState(state() == State::Possible ? State::Failed : State::Ended);
}

void ContinuousGestureRecognizer::touchesCancelled(const std::vector<std::shared_ptr<Touch>>&, const Event&) {
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
}

} // namespace ui
