#pragma once
// A layer animation of one key path from one value to another. Supported key
// paths: "position" (gfx::Point) and "opacity" (double); others are refused
// with a log line when added. It never changes the model:
// when it ends it is removed and the layer shows its model value again.
//
// Copied when added to a layer (later edits of the caller's object do not
// affect the running one). Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/AnimatableValue.h"
#include "platform/ui/MediaTiming.h"

namespace ui {

class BasicAnimation {
  public:
    static std::shared_ptr<BasicAnimation> animationWithKeyPath(std::string keyPath);
    explicit BasicAnimation(std::string keyPath) : keyPath_(std::move(keyPath)) {}

    const std::string& keyPath() const { return keyPath_; }
    // Absent from/to take the model value when the animation is added.
    const std::optional<AnimatableValue>& fromValue() const { return from_; }
    void setFromValue(AnimatableValue v) { from_ = std::move(v); }
    const std::optional<AnimatableValue>& toValue() const { return to_; }
    void setToValue(AnimatableValue v) { to_ = std::move(v); }
    // Seconds per cycle; ≤ 0 when added means 0.25 s.
    double duration() const { return timing_.duration; }
    void setDuration(double d) { timing_.duration = d; }
    bool autoreverses() const { return timing_.autoreverses; }
    void setAutoreverses(bool a) { timing_.autoreverses = a; }
    double repeatCount() const { return timing_.repeatCount; }
    void setRepeatCount(double c) { timing_.repeatCount = c; }
    // Default linear (even pacing), as when no timing function is set.
    AnimationCurve timingFunction() const { return timing_.curve; }
    void setTimingFunction(AnimationCurve c) { timing_.curve = c; }
    // Called on the main queue when the animation ends (finished) or is
    // removed or replaced early (not finished).
    void setDidStop(std::function<void(bool finished)> handler) { didStop_ = std::move(handler); }

    // Set when added to a layer: clock time of the start.
    double beginTime() const { return beginTime_; }
    const MediaTiming& timing() const { return timing_; }
    double endTime() const { return beginTime_ + timing_.activeDuration(); }
    bool isRunningAt(double now) const { return now < endTime(); }
    // Presented value at `now` between the resolved from and to values.
    AnimatableValue valueAt(double now) const;

  private:
    friend class Layer;
    std::string keyPath_;
    std::optional<AnimatableValue> from_, to_;
    MediaTiming timing_;
    std::function<void(bool)> didStop_;
    double beginTime_ = 0;
};

} // namespace ui
