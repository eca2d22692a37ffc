#pragma once
// A full phone screen for drawing benchmarks: a grid of rounded icons with labels, a player
// panel with its artwork and a scrolling title, in a window of its own above everything else.
// It lives on the virtual clock the caller set, so each frame moves the marquee by exactly one
// frame's distance.
#include <memory>

namespace ui {
class MarqueeLabel;
class Window;
} // namespace ui

class DrawingScene {
  public:
    DrawingScene();
    ~DrawingScene();

    // Shown, the scene covers the screen and its title scrolls; hidden, it neither shows nor
    // marks anything for drawing.
    void setShown(bool shown);
    // One marquee frame of virtual time.
    static void nextFrame();

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::MarqueeLabel> title;
};
