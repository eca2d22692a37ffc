#pragma once
// The three shell methods the tweak replaces. Each replacement first calls the
// shell's own implementation (kept when the hook is installed) with the same
// arguments, then does its part:
//
//   SBIconController _performInitialLayoutWithOrientation:  makes the controller
//   SBIconScrollView layoutSubviews                         lays the player out again on tablets
//   SpringBoard frontDisplayDidChange:                      follows what is in front (mode 2 only)
//
// Front display (mode 2):  an app -> viewWillLayoutSubviews;  nothing, at the
// home screen and wantsHomeScreen -> removeFromSystemWide;  otherwise viewWillLayoutSubviews.
//
// Main thread, or the loading thread for install().
#include <cstdint>
#include <memory>

class SBApplication;
class SBIconController;
class SBIconScrollView;
class SpringBoard;

class TLShellHooks {
  public:
    // Looks each class up by name and replaces its method; whatever the
    // look-up yields is handed to the hooking framework unchecked.
    static void install();

    static void performInitialLayout(SBIconController& self, int64_t orientation);
    static void iconScrollViewLayoutSubviews(SBIconScrollView& self);
    static void frontDisplayDidChange(SpringBoard& self, std::shared_ptr<SBApplication> display);

  private:
    static void (*shellPerformInitialLayout_)(SBIconController&, int64_t);
    static void (*shellIconScrollViewLayoutSubviews_)(SBIconScrollView&);
    static void (*shellFrontDisplayDidChange_)(SpringBoard&, std::shared_ptr<SBApplication>);
};
