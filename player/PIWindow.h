#pragma once
// The player's own full-screen window above every application. Clear and
// clipped; like TLBaseView it counts a point as inside only where one of its
// subviews takes a touch, so everything outside the player reaches the windows
// below.
#include "platform/ui/Window.h"

class PIWindow : public ui::Window {
  public:
    static constexpr double kLevel = 1070.0;

    explicit PIWindow(gfx::Rect frame = {});

    bool pointInside(gfx::Point point, const ui::Event* event) override;
    // The window's drawing context is always made as a secure one.
    bool shouldCreateContextAsSecure() const { return true; }
    std::string className() const override { return "PIWindow"; }
};
