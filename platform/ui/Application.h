#pragma once
// The process's one application object: its windows, status bar and idiom.
// Windows are held weakly (their owners keep them alive). Main thread only.
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Forward.h"

namespace ui {

struct RawTouchEvent;

enum class UserInterfaceIdiom : int { Phone = 0, Pad = 1 };

class Application {
  public:
    static Application& shared();

    // Shown, alive windows, front-most first: higher level first, and within
    // a level the later shown first.
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    // Status bar at the top of the screen in points: height 20 (44 on the
    // phone-x profile), full screen width.
    gfx::Rect statusBarFrame() const;
    UserInterfaceIdiom userInterfaceIdiom() const;
    // Raw touches from the window, a scenario or a test; handed to the
    // process's TouchDispatcher.
    void sendTouches(const RawTouchEvent& event);
    // What a change of interface orientation does to every shown window: its
    // root view controller and the controllers under it lay out now (their
    // loaded views are marked as needing layout and the windows lay out), so
    // views that follow the orientation in a layout pass follow it at once.
    void layOutRootViewControllers();

  private:
    friend class Window;
    Application() = default;
    void windowShown(const std::shared_ptr<Window>& window);
    void windowHidden(const Window& window);
    void makeKey(const std::shared_ptr<Window>& window) { keyWindow_ = window; }

    std::vector<std::weak_ptr<Window>> shown_;
    std::weak_ptr<Window> keyWindow_;
};

} // namespace ui
