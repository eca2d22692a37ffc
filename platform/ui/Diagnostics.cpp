#include "platform/ui/Diagnostics.h"

#include "platform/base/EnvironmentFlag.h"

#include <cstdio>

namespace ui {

namespace {

void write(const char* prefix, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", prefix, message.c_str());
}

} // namespace

void logWarning(const std::string& message) {
    write("ui", message);
}

bool traceEnabled(Trace trace) {
    static const bool gestures = base::environmentFlag("TL_GESTURE_LOG");
    static const bool animations = base::environmentFlag("TL_ANIMATION_LOG");
    return trace == Trace::Gesture ? gestures : animations;
}

void logTrace(Trace trace, const std::string& line, bool always) {
    if (always || traceEnabled(trace))
        write(trace == Trace::Gesture ? "gesture" : "animation", line);
}

} // namespace ui
