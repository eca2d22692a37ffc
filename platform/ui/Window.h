#pragma once
// A top-level view shown on a screen. Hidden until shown (setHidden(false)
// or makeKeyAndVisible); the application lists shown windows by level, higher
// in front, the later shown first within a level. A window's center and
// transform place it in its screen's coordinates; the damage of the views in
// it goes to that screen's DisplayTracker.
#include <cstdint>
#include <memory>

#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace ui {

namespace WindowLevel {
inline constexpr double Normal = 0;
inline constexpr double StatusBar = 1000;
inline constexpr double Alert = 2000;
} // namespace WindowLevel

enum class InterfaceOrientation : int {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

class Window : public View {
  public:
    // A window made with an empty frame takes its screen's bounds. The screen outlives it.
    explicit Window(gfx::Rect frame = {}, Screen& screen = Screen::main());
    ~Window() override;

    double windowLevel() const { return level_; }
    void setWindowLevel(double level);
    void setHidden(bool hidden) override;
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    Screen& screen() const { return *screen_; }
    // Order stamp of the latest showing (larger = shown later).
    uint64_t showOrder() const { return showOrder_; }

    std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
    // Puts the controller's view in the window, filling it.
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // Turns the window's content to an orientation over `duration` seconds
    // (animated when > 0): bounds take the screen size with width and height
    // swapped for landscape, the transform rotates by 0, π, +π/2 (landscape
    // right) or −π/2 (landscape left), and the window stays centred on the
    // screen. Unknown orientations are ignored.
    void rotateToOrientation(InterfaceOrientation orientation, double duration);
    InterfaceOrientation orientation() const { return orientation_; }

    std::string className() const override { return "Window"; }

  private:
    Screen* screen_;
    double level_ = WindowLevel::Normal;
    uint64_t showOrder_ = 0;
    std::shared_ptr<ViewController> rootViewController_;
    InterfaceOrientation orientation_ = InterfaceOrientation::Portrait;
};

} // namespace ui
