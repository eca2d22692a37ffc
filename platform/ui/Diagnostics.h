#pragma once
// One-line diagnostics of the toolkit (bad values handed to it, refused tree
// changes), written to stderr with a "ui: " prefix. Animation records are
// logged too when TL_ANIMATION_LOG=1.
#include <string>

namespace ui {

void logWarning(const std::string& message);
bool animationLoggingEnabled();

} // namespace ui
