#pragma once
// The toolkit's one log channel, on stderr. Warnings (bad values handed to
// the toolkit, refused tree changes) always show, "ui: " first. Traces show
// while their variable is set to anything but "" or "0": gesture decisions
// ("gesture: ", TL_GESTURE_LOG=1) and animation records ("animation: ",
// TL_ANIMATION_LOG=1).
#include <string>

namespace ui {

enum class Trace { Gesture, Animation };

void logWarning(const std::string& message);
bool traceEnabled(Trace trace);
// `always`: a trace line that shows even while its variable is not set (a
// refused request a developer should hear of).
void logTrace(Trace trace, const std::string& line, bool always = false);

} // namespace ui
