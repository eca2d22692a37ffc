#pragma once
// The shell's operations the tweak relies on, each looked up by class name at
// the moment it is used, so an absent class answers nothing, zero or false.
// Main thread only.
#include <cstdint>
#include <memory>

class SBIconScrollView;
class SpringBoard;
namespace ui {
class ViewController;
}

class TLShellServices {
  public:
    // The front application's main-scene orientation, else the shell's own
    // (1 to 4), narrowed to 32 bits; 0 without the shell.
    static int32_t frontInterfaceOrientation();
    // The shell application's value for the key "_atHomescreen", read as a flag.
    static bool isAtHomescreen(const SpringBoard& shell);
    // The device idiom is the tablet one.
    static bool isTabletIdiom();
};
