#pragma once
// Timing shared by block animations and layer animations: a cycle of
// `duration` seconds, optionally played back again (autoreverses), repeated
// `repeatCount` times (0 = once; fractional allowed; infinity = forever),
// shaped by a curve.
#include "platform/ui/AnimationOptions.h"

namespace ui {

struct MediaTiming {
    double duration = 0;
    double repeatCount = 0;
    bool autoreverses = false;
    AnimationCurve curve = AnimationCurve::Linear;

    // Seconds from the start to the end of the last cycle.
    double activeDuration() const;
    // Curve-shaped fraction 0..1 of the way from `from` to `to` after `elapsed`
    // seconds of active time; clamped to the end state past activeDuration().
    double progressAt(double elapsed) const;
};

// The curve applied to a linear fraction 0..1 (ease curves are the platform's
// cubic Béziers; ease-in-out has control points (0.42, 0) and (0.58, 1)).
double applyCurve(AnimationCurve curve, double t);

} // namespace ui
