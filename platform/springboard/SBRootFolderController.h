#pragma once
// The home screen's root folder controller: owns the content view with the
// icon pages and the dock, and takes child controllers (a tweak adds its own).
// Main thread only.
#include "platform/springboard/SBRootFolderView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <string_view>
#include <vector>

class SBApplication;

class SBRootFolderController : public ui::ViewController {
  public:
    using Apps = std::vector<std::shared_ptr<SBApplication>>;
    using TapHandler = std::function<void(const std::shared_ptr<SBApplication>&)>;

    // Icons per page (4 across, up to 6 rows), the dock's icons, what a tap does.
    SBRootFolderController(std::vector<Apps> pages, Apps dock, TapHandler onTap);

    void loadView() override;
    // The same view for the controller's life.
    std::shared_ptr<SBRootFolderView> contentView();
    // The first child controller whose class is registered under `className` (a tweak's
    // controller, found by name); nothing when there is none.
    std::shared_ptr<ui::ViewController> childViewControllerOfClass(std::string_view className) const;

  private:
    std::vector<Apps> pages_;
    Apps dock_;
    TapHandler onTap_;
};
