// View's animations: block animations and their records, cross-dissolve
// transitions, and the presentation values they give at a moment.
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/base/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Diagnostics.h"
#include "platform/ui/SnapshotProvider.h"

namespace ui {

namespace {

// Pairs with apply: each property must give the same variant alternative here that apply reads
// back with std::get, which throws on a mismatch. A new AnimatedProperty needs a case in both.
AnimatableValue valueOf(const PresentationState& s, AnimatedProperty property) {
    switch (property) {
    case AnimatedProperty::Center:
        return s.center;
    case AnimatedProperty::Bounds:
        return s.bounds;
    case AnimatedProperty::Transform:
        return s.transform;
    case AnimatedProperty::Alpha:
        return s.alpha;
    case AnimatedProperty::BackgroundColor:
        return s.backgroundColor;
    case AnimatedProperty::CornerRadius:
        return s.cornerRadius;
    }
    return {};
}

// backgroundColor travels as an optional inside the variant, so a clear background is a value like
// the others.
void apply(PresentationState& s, AnimatedProperty property, const AnimatableValue& v) {
    switch (property) {
    case AnimatedProperty::Center:
        s.center = std::get<gfx::Point>(v);
        break;
    case AnimatedProperty::Bounds:
        s.bounds = std::get<gfx::Rect>(v);
        break;
    case AnimatedProperty::Transform:
        s.transform = std::get<gfx::AffineTransform>(v);
        break;
    case AnimatedProperty::Alpha:
        s.alpha = std::get<double>(v);
        break;
    case AnimatedProperty::BackgroundColor:
        s.backgroundColor = std::get<std::optional<gfx::Color>>(v);
        break;
    case AnimatedProperty::CornerRadius:
        s.cornerRadius = std::get<double>(v);
        break;
    }
}

} // namespace

PresentationState View::presentation() const {
    return presentationAt(base::RunLoop::main().now());
}

// Starts from the model and layers the animations on in a fixed order: block records as offsets,
// then layer animations, then the limits, then the cross-dissolve. Nothing is stored, so it can be
// asked for any moment.
PresentationState View::presentationAt(double now) const {
    PresentationState s = modelState();
    for (const auto& r : records_) {
        if (!r.isRunningAt(now))
            continue;
        // Reads the value built up so far in s, not the model, which is how several records of one
        // property add up. With a model alpha of 1 and a single linear record 0 -> 1 at progress
        // 0.25, the result is 0.25.
        apply(s, r.property, addRemainder(valueOf(s, r.property), r.from, r.to, r.progressAt(now)));
    }
    // These overwrite the value instead of adding to it, so a running layer animation hides what
    // block records gave for the same property.
    for (const auto& [key, entry] : layer_.animations_) {
        const auto& anim = *entry.animation;
        if (anim.isRunningAt(now))
            apply(s, entry.property, anim.valueAt(now));
    }
    // Limits come after all the summing, because overlapping offsets can carry a value out of
    // range while they run.
    s.alpha = std::clamp(s.alpha, 0.0, 1.0);
    if (s.backgroundColor)
        s.backgroundColor = s.backgroundColor->clamped();
    if (s.cornerRadius < 0)
        s.cornerRadius = 0;
    // transition() stores a record only for a finite duration above zero, so the division is
    // sound. Started at 10 with duration 0.5, a look at 10.2 gives 0.4 before the curve.
    if (transition_ && now < transition_->start + transition_->duration) {
        s.transitionSnapshot = transition_->snapshot;
        s.transitionProgress =
            applyCurve(transition_->curve, (now - transition_->start) / transition_->duration);
    }
    return s;
}

void View::record(AnimatedProperty property, AnimatableValue from, AnimatableValue to) {
    const Animator::Block* block = Animator::shared().current();
    if (!block || !block->recording)
        return;
    // Inside a constructor no shared pointer owns the view yet, so the lock fails. The Animator
    // also needs the shared pointer below.
    auto self = weak_from_this().lock();
    if (!self)
        return; // still being made: its first values are not changes
    AnimationRecord r;
    r.property = property;
    r.from = std::move(from);
    r.to = std::move(to);
    r.start = block->start;
    r.delay = block->delay;
    r.duration = block->duration;
    r.curve = block->curve;
    r.options = block->options;
    r.group = block->group;
    if (traceEnabled(Trace::Animation)) {
        char timing[160];
        std::snprintf(timing, sizeof timing, " start %g delay %g duration %g curve %d", r.start, r.delay,
                      r.duration, static_cast<int>(r.curve));
        logTrace(Trace::Animation, description() + " " + animatedPropertyName(property) + " " +
                                       toString(r.from) + " -> " + toString(r.to) + timing);
    }
    // The group must learn the end time before animate() commits it. The history copy comes first
    // because the next push moves the record away.
    block->group->addChangeEnding(r.endTime());
    history_.push_back(r);
    records_.push_back(std::move(r));
    Animator::shared().viewStartedAnimating(self);
}

bool View::pruneFinished(double now) {
    size_t before = records_.size();
    std::erase_if(records_, [now](const AnimationRecord& r) { return !r.isRunningAt(now); });
    bool pruned = records_.size() != before;
    // The exact opposite of the test in presentationAt, so a transition is dropped from the first
    // moment it is no longer shown. Resetting it also releases its hold on the snapshot.
    if (transition_ && now >= transition_->start + transition_->duration) {
        transition_.reset();
        pruned = true;
    }
    return pruned;
}

bool View::hasRunningAnimations() const {
    return hasRunningAnimationsAt(base::RunLoop::main().now());
}

bool View::hasRunningAnimationsAt(double time) const {
    for (const auto& r : records_)
        if (r.isRunningAt(time))
            return true;
    if (transition_ && time < transition_->start + transition_->duration)
        return true;
    return layer_.hasRunningAnimations();
}

// Setters called by the block reach record(), which takes timing and group from the Animator's
// current block; that is why the block is pushed around the call.
void View::animate(double duration, double delay, unsigned options, std::function<void()> animations,
                   std::function<void(bool)> completion) {
    auto& animator = Animator::shared();
    const Animator::Block* outer = animator.current();
    if (std::isnan(duration))
        duration = 0;
    if (std::isnan(delay) || delay < 0)
        delay = 0;
    Animator::Block block{duration,
                          delay,
                          curveFromOptions(options),
                          options,
                          base::RunLoop::main().now(),
                          std::make_shared<AnimationGroup>(std::move(completion)),
                          duration > 0};
    // Inside an outer block of 0.3 s, an inner duration of 1 becomes 0.3, and so does an inner 0,
    // which then records after all. With OverrideInheritedDuration the inner 0 stays and nothing
    // is recorded, hence the second look at recording.
    if (outer && outer->recording) {
        if (!(options & AnimationOption::OverrideInheritedDuration))
            block.duration = outer->duration;
        if (!(options & AnimationOption::OverrideInheritedCurve))
            block.curve = outer->curve;
        block.recording = block.duration > 0;
    } else if (outer && !outer->recording) {
        block.recording = false; // inside performWithoutAnimation or a transition's changes
    }
    // Kept aside because the block is moved into the Animator, while the commit has to wait until
    // the changes have added their end times.
    auto group = block.group;
    animator.push(std::move(block));
    if (animations)
        animations();
    animator.pop();
    group->commit();
}

void View::animate(double duration, std::function<void()> animations, std::function<void(bool)> completion) {
    animate(duration, 0, 0, std::move(animations), std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
    auto& animator = Animator::shared();
    // The null group is never touched: record() returns early when recording is off, and a nested
    // animate() makes its own group and switches recording off too.
    animator.push({0, 0, AnimationCurve::EaseInOut, 0, base::RunLoop::main().now(), nullptr, false});
    if (changes)
        changes();
    animator.pop();
}

void View::transition(std::shared_ptr<View> view, double duration, unsigned options,
                      std::function<void()> animations, std::function<void(bool)> completion) {
    auto group = std::make_shared<AnimationGroup>(std::move(completion));
    double now = base::RunLoop::main().now();
    // An infinite or NaN duration also fails this test; the changes then apply at once and the
    // group commits with no change in it.
    bool animated = view && duration > 0 && !std::isinf(duration);
    TransitionRecord record;
    if (animated) {
        // The snapshot has to be taken before the changes run, or it would already show the new
        // look.
        record = {now,  duration, curveFromOptions(options), options, SnapshotProvider::snapshotOf(*view),
                  group};
    }
    performWithoutAnimation(animations);
    if (animated) {
        // A view holds one transition at a time, so the earlier one's group is interrupted before
        // its record is replaced. Checking after the changes also catches a transition they
        // started on this same view.
        if (view->transition_ && view->transition_->group)
            view->transition_->group->interrupt();
        view->transition_ = std::move(record);
        group->addChangeEnding(now + duration);
        Animator::shared().viewStartedAnimating(view);
        view->markDamage();
        // Moves the draw generations on, so that pictures kept of this view and its ancestors no
        // longer match.
        view->lookDidChange();
    }
    group->commit();
}

} // namespace ui
