#pragma once
// The home screen's content view: wallpaper, the icon scroll view below the
// status bar, the page dots and the dock. Its pages, dots and dock are filled
// by SBRootFolderController.
#include "platform/springboard/SBIconScrollView.h"

class SBRootFolderView : public ui::View {
  public:
    static constexpr double kDockHeight = 96;
    static constexpr double kPageDotsHeight = 20;

    // Call once after std::make_shared: builds the subviews for `bounds`.
    static std::shared_ptr<SBRootFolderView> make(gfx::Rect bounds, double statusBarHeight);
    explicit SBRootFolderView(gfx::Rect frame) : ui::View(frame) {}

    const std::shared_ptr<SBIconScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::View>& dockView() const { return dock_; }
    // Shows one dot per page, the current page's opaque.
    void updatePageDots();
    void layoutSubviews() override;
    std::string className() const override { return "SBRootFolderView"; }

  private:
    std::shared_ptr<SBIconScrollView> scrollView_;
    std::shared_ptr<ui::View> pageDots_;
    std::shared_ptr<ui::View> dock_;
};
