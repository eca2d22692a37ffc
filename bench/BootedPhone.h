#pragma once
// The shell booted on the virtual clock in a temporary device root with the build's artworks
// copied in, and the player made by the tweak's initial-layout hook on the shell's icon scroll
// view, shown on its home-screen page: the player as on a fresh install, for benchmarks that
// measure it in place.
#include <cstdint>
#include <memory>

#include "player/PresentationMode.h"
#include "support/TemporaryDeviceRoot.h"

class TLViewController;
namespace ui {
class View;
}

class BootedPhone {
  public:
    explicit BootedPhone(const char* name);

    // Runs the loop for a second of virtual time: animations end, queued work is done.
    static void settle();
    // Puts the player on its home-screen page or in the system-wide window.
    void placeIn(PresentationMode mode);

    testsupport::TemporaryDeviceRoot device;
    std::shared_ptr<TLViewController> controller;
    // The controller's own view, the one the toolkit's pass lays out.
    std::shared_ptr<ui::View> root;
};
