#pragma once
// The desktop's displays as SDL reports them, and which one the player lives
// on: the one it was left on while that display is there, else the primary
// (the first), always inside the display's usable area (without panels and
// docks).
//
// Main thread; SDL's video subsystem must be started.
#include "platform/graphics/Geometry.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

class DisplayLayout {
  public:
    struct Display {
        std::string name;
        gfx::Rect usable;         // the window system's units: X11's pixels, Wayland's points
        double scale = 1;         // pixels a point
        double unitsPerPoint = 1; // of the window system's: X11's pixels, so the scale there
    };

    // Every display with a usable area that is not empty, primary first.
    static std::vector<Display> current();
    // Index into `displays` of the one named `remembered`, else 0 (the primary).
    static std::size_t choose(const std::vector<Display>& displays, std::string_view remembered);
};

} // namespace desktop
