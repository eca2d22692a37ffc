/*
 * Writes prefixed lines to stderr, with traces filtered by environment variables unless the caller
 * forces them.
 */
#include "platform/ui/Diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace ui {

namespace {

void write(const char* prefix, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", prefix, message.c_str());
}

bool flagSet(const char* variable) {
    const char* v = std::getenv(variable);
    // Unset, empty and exactly "0" count as off; "00" or "false" count as on.
    return v && *v && std::string_view(v) != "0";
}

} // namespace

void logWarning(const std::string& message) {
    write("ui", message);
}

bool traceEnabled(Trace trace) {
    // Both variables are read once, at the first call, so changing them later has no effect.
    static const bool gestures = flagSet("TL_GESTURE_LOG");
    static const bool animations = flagSet("TL_ANIMATION_LOG");
    return trace == Trace::Gesture ? gestures : animations;
}

void logTrace(Trace trace, const std::string& line, bool always) {
    if (always || traceEnabled(trace))
        write(trace == Trace::Gesture ? "gesture" : "animation", line);
}

} // namespace ui
