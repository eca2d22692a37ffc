#include "platform/ui/Diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ui {

void logWarning(const std::string& message) {
    std::fprintf(stderr, "ui: %s\n", message.c_str());
}

bool animationLoggingEnabled() {
    static const bool enabled = [] {
        const char* v = std::getenv("TL_ANIMATION_LOG");
        return v && std::strcmp(v, "1") == 0;
    }();
    return enabled;
}

} // namespace ui
