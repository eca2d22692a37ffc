#pragma once
// The status bar: a window along the top of the screen, above apps, showing
// the clock's time of day (UTC, hours and minutes), brought up to date on each minute.
// Main thread only.
#include <memory>
#include <string>

namespace base {
class Timer;
}
namespace ui {
class Label;
class Window;
} // namespace ui

class SBStatusBar {
  public:
    SBStatusBar();
    ~SBStatusBar();
    const std::shared_ptr<ui::Window>& window() const { return window_; }
    std::string timeText() const;
    // Dark text over the apps' light screens, white over the wallpaper.
    void setDarkContent(bool dark);

  private:
    void update();
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::Label> clock_;
    std::shared_ptr<base::Timer> timer_;
};
