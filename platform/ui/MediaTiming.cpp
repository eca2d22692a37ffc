#include "platform/ui/MediaTiming.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// y of a cubic Bézier from (0,0) to (1,1) with control points p1, p2, at x.
double cubicBezier(double x1, double y1, double x2, double y2, double x) {
    auto coord = [](double a, double b, double t) {
        double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    // x(t) is monotonic for control x in [0, 1]: bisection is exact enough and never diverges.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 60; ++i) {
        double cx = coord(x1, x2, t);
        if (std::fabs(cx - x) < 1e-12)
            break;
        if (cx < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return coord(y1, y2, t);
}
} // namespace

double applyCurve(AnimationCurve curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
    case AnimationCurve::Linear:
        return t;
    case AnimationCurve::EaseIn:
        return cubicBezier(0.42, 0, 1, 1, t);
    case AnimationCurve::EaseOut:
        return cubicBezier(0, 0, 0.58, 1, t);
    case AnimationCurve::EaseInOut:
        break;
    }
    return cubicBezier(0.42, 0, 0.58, 1, t);
}

double MediaTiming::activeDuration() const {
    if (duration <= 0)
        return 0;
    double cycles = std::isinf(repeatCount) ? INFINITY : std::max(repeatCount, 1.0);
    return duration * (autoreverses ? 2 : 1) * cycles;
}

double MediaTiming::progressAt(double elapsed) const {
    if (duration <= 0)
        return 1;
    double cycle = duration * (autoreverses ? 2 : 1);
    double active = activeDuration();
    double position; // in cycles
    if (elapsed >= active) {
        position = std::max(repeatCount, 1.0);
    } else {
        position = std::max(elapsed, 0.0) / cycle;
    }
    double fraction = position - std::floor(position);
    // The very end of a whole cycle is its last frame, not the first of the next.
    if (fraction == 0 && position > 0 && elapsed >= active)
        fraction = 1;
    double t = fraction * cycle / duration; // 0..2 with autoreverse
    if (t > 1)
        t = 2 - t;
    return applyCurve(curve, t);
}

} // namespace ui
