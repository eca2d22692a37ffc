#include "platform/ui/BasicAnimation.h"

namespace ui {

std::shared_ptr<BasicAnimation> BasicAnimation::animationWithKeyPath(std::string keyPath) {
    return std::make_shared<BasicAnimation>(std::move(keyPath));
}

AnimatableValue BasicAnimation::valueAt(double now) const {
    // Both ends are resolved when the animation is added to a layer.
    const AnimatableValue& from = from_ ? *from_ : *to_;
    const AnimatableValue& to = to_ ? *to_ : *from_;
    return interpolate(from, to, timing_.progressAt(now - beginTime_));
}

} // namespace ui
