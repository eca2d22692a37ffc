#pragma once
// The home screen's paged scroll view (class "SBIconScrollView"): one page
// per icon page, side by side, one page wide; its own pan recogniser drags
// the pages and, on lift, settles on the nearest page (or the next one in the
// direction of a flick). The content offset is bounds.origin.x.
//
// layoutSubviews is hookable: every layout pass runs it through the class's
// method table. Its own implementation places the pages at x = index × width.
//
// Main thread only.
#include "platform/ui/View.h"

#include <functional>

namespace rt {
class Class;
}
namespace ui {
class PanGestureRecognizer;
}

class SBIconScrollView : public ui::View {
  public:
    using LayoutSubviewsIMP = void (*)(SBIconScrollView&);
    static constexpr const char* kLayoutSubviews = "layoutSubviews";
    // Settling on a page after a drag takes this long.
    static constexpr double kSettleDuration = 0.3;
    // Points per second above which a lift pages in the flick's direction.
    static constexpr double kFlickVelocity = 300;

    static rt::Class* registerClass();

    explicit SBIconScrollView(gfx::Rect frame);
    // Call once after making it with std::make_shared (the pan targets it weakly).
    void installPanRecognizer();

    void layoutSubviews() override;
    std::string className() const override { return "SBIconScrollView"; }

    void addPage(std::shared_ptr<ui::View> page);
    size_t numberOfPages() const { return pages_.size(); }
    // The page showing now (nearest to the content offset), 0-based.
    int currentPage() const;
    // Scrolls so `page` (clamped) shows, animated over kSettleDuration or at once.
    void scrollToPage(int page, bool animated);
    double contentOffsetX() const { return bounds().origin.x; }
    const std::shared_ptr<ui::PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    // Called after every change of the content offset.
    void setScrollHandler(std::function<void()> handler) { onScroll_ = std::move(handler); }

  private:
    static void layoutSubviewsImpl(SBIconScrollView& self);
    void handlePan(ui::PanGestureRecognizer& pan);
    void setContentOffsetX(double x);
    double maxOffset() const;

    std::vector<std::shared_ptr<ui::View>> pages_;
    std::shared_ptr<ui::PanGestureRecognizer> pan_;
    std::function<void()> onScroll_;
    double dragStartOffset_ = 0;
};
