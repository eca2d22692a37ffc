#pragma once
// The home screen's root folder controller: owns the content view with the
// icon pages and the dock, and takes child controllers (a tweak adds its own).
// Main thread only.
#include "platform/springboard/SBRootFolderView.h"
#include "platform/ui/ViewController.h"

#include <functional>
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

  private:
    std::vector<Apps> pages_;
    Apps dock_;
    TapHandler onTap_;
};
