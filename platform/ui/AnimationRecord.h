#pragma once
// One property change made inside an animation block, kept on the view while
// it runs (and readable by tests and the dump).
#include <memory>

#include "platform/ui/AnimatableValue.h"
#include "platform/ui/AnimatedProperty.h"
#include "platform/ui/MediaTiming.h"

namespace ui {

class AnimationGroup;

struct AnimationRecord {
    AnimatedProperty property = AnimatedProperty::Center;
    AnimatableValue from;
    AnimatableValue to;
    double start = 0; // clock time the block was submitted
    double delay = 0;
    double duration = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    unsigned options = 0;
    // The block this change belongs to (its completion waits for every change).
    std::shared_ptr<AnimationGroup> group;

    MediaTiming timing() const;
    // Clock time at which the record stops contributing (infinity when repeating forever).
    double endTime() const;
    bool isRunningAt(double now) const { return now < endTime(); }
    // Fraction from→to shown at `now`; during the delay the old value shows (0).
    double progressAt(double now) const;
};

} // namespace ui
