#pragma once
// The shell's overlay controller (class "SBHUDController"): the volume
// overlay in the middle of the screen, in a window above everything.
// Main thread only.
#include "platform/graphics/Geometry.h"

#include <memory>

namespace base {
class Timer;
}
namespace ui {
class ProgressView;
class Window;
} // namespace ui

class SBHUDController {
  public:
    static constexpr double kVolumeHUDDuration = 1.5;

    // The registry class's shared instance; nothing when the class is left out.
    static std::shared_ptr<SBHUDController> sharedHUDController();

    SBHUDController();
    ~SBHUDController();
    // Shows the overlay with `level` (0 .. 1) for kVolumeHUDDuration seconds
    // from now (a new call starts the time again).
    void showVolumeHUD(float level);
    // Removes any overlay at once.
    void _tearDown();
    bool isHUDVisible() const;
    // Centres the overlay in `area` (screen points), scaled down to fit it where it is
    // smaller: a host that shows only part of the screen shows the overlay there.
    void placeIn(const gfx::Rect& area);

  private:
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::ProgressView> level_;
    std::shared_ptr<base::Timer> hideTimer_;
};
