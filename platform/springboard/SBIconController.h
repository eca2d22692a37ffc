#pragma once
// The home screen's icon controller (class "SBIconController").
//
// _performInitialLayoutWithOrientation: is hookable: the shell calls it
// through the class's method table once, at the first layout of the home
// screen. Its own implementation makes the root folder controller (the first
// time), puts it in the home-screen window and lays the window out, so a
// replacement that calls the previous one first finds _rootFolderController,
// its contentView and that view's scrollView in place; they stay the same
// objects afterwards.
//
// Main thread only.
#include "platform/springboard/SBRootFolderController.h"

#include <cstdint>

namespace rt {
class Class;
}
namespace ui {
class Window;
}

class SBIconController {
  public:
    using PerformInitialLayoutIMP = void (*)(SBIconController&, int64_t orientation);
    static constexpr const char* kPerformInitialLayout = "_performInitialLayoutWithOrientation:";

    static rt::Class* registerClass();
    // The registry class's shared instance; nothing when the class is left out.
    static std::shared_ptr<SBIconController> sharedInstance();

    // `homeWindow` shows the root folder controller's view; `rootFolder` is
    // made once and kept.
    SBIconController(std::shared_ptr<ui::Window> homeWindow,
                     std::shared_ptr<SBRootFolderController> rootFolder);

    // Dispatches through the method table.
    void _performInitialLayoutWithOrientation(int64_t orientation);
    // Nothing before the first layout.
    std::shared_ptr<SBRootFolderController> _rootFolderController() const;

  private:
    static void performInitialLayoutImpl(SBIconController& self, int64_t orientation);

    std::shared_ptr<ui::Window> homeWindow_;
    std::shared_ptr<SBRootFolderController> rootFolder_;
    bool laidOut_ = false;
};
