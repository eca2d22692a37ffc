#pragma once
// A short note drawn on the player itself: the name of the
// player it follows now, shown for kSeconds when that changes (another player
// started, Tab, a middle click, --player), along its top (the volume slider
// is at the bottom). On the desktop only the player's
// rectangle of the screen is shown, so the note is a window above every other
// laid over that rectangle (place()), narrower than the player and never
// taking a touch; hidden while it says nothing. Main thread only.
#include "platform/graphics/Geometry.h"

#include <memory>
#include <string>

namespace base {
class Timer;
}
namespace ui {
class Label;
class Window;
} // namespace ui

namespace desktop {

class PlayerBadge {
  public:
    static constexpr double kSeconds = 2.5;
    static constexpr double kLevel = 100000; // above the shell's alerts and overlays

    PlayerBadge();
    ~PlayerBadge();
    PlayerBadge(const PlayerBadge&) = delete;
    PlayerBadge& operator=(const PlayerBadge&) = delete;

    // Shows `text` for kSeconds, replacing what it said before.
    void say(const std::string& text);
    const std::string& text() const { return text_; }
    bool isShown() const;
    // Lays the note over the player at `player` (screen points).
    void place(const gfx::Rect& player);

  private:
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<base::Timer> timer_;
    std::string text_;
    gfx::Rect player_;
};

} // namespace desktop
