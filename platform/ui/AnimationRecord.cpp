/*
 * Computes a record's end and progress by building a MediaTiming from its fields on each call, so
 * later edits of the record take effect at once.
 */
#include "platform/ui/AnimationRecord.h"

#include <cmath>

#include "platform/ui/AnimationOptions.h"

namespace ui {

MediaTiming AnimationRecord::timing() const {
    MediaTiming t;
    t.duration = duration;
    t.repeatCount = (options & AnimationOption::Repeat) ? INFINITY : 0;
    t.autoreverses = (options & AnimationOption::Autoreverse) != 0;
    t.curve = curve;
    return t;
}

double AnimationRecord::endTime() const {
    return start + delay + timing().activeDuration();
}

double AnimationRecord::progressAt(double now) const {
    // The timing's own clock starts at zero once the delay is over.
    if (now < start + delay)
        return 0;
    return timing().progressAt(now - start - delay);
}

} // namespace ui
