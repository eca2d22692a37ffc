#pragma once
// How many pixels a point is on the desktop, so the player keeps its size in
// points and is drawn at the screen's pixel density. In order:
//   GDK_SCALE           a whole number from 1 to kMaxScale, as GTK takes it;
//   Xft.dpi             in the X resources (RESOURCE_MANAGER on the root window),
//                       which desktops set to their scale: dpi / 96;
//   the monitor's size  the RandR output showing the display's centre, from its
//                       size in millimetres (else the X screen's, where the outputs
//                       tell none, as virtual servers do): 2 from kTwiceFromDpi on,
//                       else 1.
// GDK_SCALE and Xft.dpi are the desktop's one scale for every monitor; only the
// last is per monitor. Scales outside 1 to kMaxScale are held to it.
//
// Main thread.
#include "platform/graphics/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace desktop {

class DesktopScale {
  public:
    static constexpr double kMaxScale = 4;
    static constexpr double kPointsPerInch = 96;
    // Below this a monitor's own density is taken as 1 (common laptop and 27" panels near
    // 160 dpi stay at 1, as desktops keep them).
    static constexpr double kTwiceFromDpi = 168;
    // At most this much of the X resources is read.
    static constexpr long kMaxResourceBytes = 64 * 1024;

    struct Output {
        gfx::Rect area; // root-window pixels
        double widthMm = 0, heightMm = 0;
    };
    struct Desktop {
        std::optional<std::string> gdkScale; // GDK_SCALE as set
        std::string resources;               // the X resources' text
        std::vector<Output> outputs;
        Output screen; // the whole X screen
    };

    // The scale for the display at `area` (root-window pixels).
    static double choose(const Desktop& desktop, const gfx::Rect& area);
    // The environment and the X server's view now (on a short connection of its own).
    static Desktop read();
};

} // namespace desktop
