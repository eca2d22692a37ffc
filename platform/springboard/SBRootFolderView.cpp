/*
 * Stacks the home screen's layers and keeps the row of page dots in step with the icon pages.
 * Scrolling and layout both end in updatePageDots(), which reads the page count and current page
 * from the scroll view and stores neither. It needs the subviews that make() creates, so the
 * constructor alone is not enough.
 */
#include "platform/springboard/SBRootFolderView.h"

#include "platform/base/Value.h"

namespace {
constexpr double kDotSide = 7;
constexpr double kDotGap = 9;
} // namespace

std::shared_ptr<SBRootFolderView> SBRootFolderView::make(gfx::Rect bounds, double statusBarHeight) {
    auto view = std::make_shared<SBRootFolderView>(bounds);
    view->setBackgroundColor(gfx::Color::rgba(0.16, 0.32, 0.56));
    view->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    // Frames count up from the bottom edge: with h = 568 the dock starts at 568 - 96 = 472 and the
    // dots at 472 - 20 = 452.
    double w = bounds.size.width, h = bounds.size.height;
    // A second tone across the lower half, as the wallpaper.
    auto glow = std::make_shared<ui::View>(gfx::Rect{-w * 0.25, h * 0.45, w * 1.5, h * 0.8});
    glow->setBackgroundColor(gfx::Color::rgba(0.42, 0.25, 0.58, 0.7));
    glow->layer().setCornerRadius(w * 0.6);
    view->addSubview(glow);

    view->scrollView_ =
        std::make_shared<SBIconScrollView>(gfx::Rect{0, statusBarHeight, w, h - statusBarHeight});
    view->scrollView_->installPanRecognizer();
    // The view owns the scroll view, which keeps this handler; a strong pointer here would be a
    // cycle that frees neither.
    std::weak_ptr<SBRootFolderView> weak = view;
    view->scrollView_->setScrollHandler([weak] {
        if (auto self = weak.lock())
            self->updatePageDots();
    });
    view->addSubview(view->scrollView_);

    view->pageDots_ =
        std::make_shared<ui::View>(gfx::Rect{0, h - kDockHeight - kPageDotsHeight, w, kPageDotsHeight});
    view->pageDots_->setUserInteractionEnabled(false);
    view->addSubview(view->pageDots_);

    view->dock_ = std::make_shared<ui::View>(gfx::Rect{0, h - kDockHeight, w, kDockHeight});
    view->dock_->setBackgroundColor(gfx::Color::grey(1, 0.25));
    view->addSubview(view->dock_);
    return view;
}

void SBRootFolderView::layoutSubviews() {
    updatePageDots();
}

void SBRootFolderView::updatePageDots() {
    size_t pages = scrollView_->numberOfPages();
    int current = scrollView_->currentPage();
    const auto& dots = pageDots_->subviews();
    while (dots.size() > pages)
        dots.back()->removeFromSuperview();
    while (pageDots_->subviews().size() < pages) {
        auto dot = std::make_shared<ui::View>(gfx::Rect{0, 0, kDotSide, kDotSide});
        dot->layer().setCornerRadius(kDotSide / 2);
        pageDots_->addSubview(dot);
    }
    // Three pages give 3 * 7 + 2 * 9 = 39, so in a width of 320 the dots start at x = 140.5, 156.5
    // and 172.5. The test for zero pages keeps the unsigned pages - 1 from wrapping.
    double total = double(pages) * kDotSide + double(pages ? pages - 1 : 0) * kDotGap;
    double x = (pageDots_->bounds().size.width - total) / 2;
    for (size_t i = 0; i < pages; ++i) {
        const auto& dot = pageDots_->subviews()[i];
        dot->setFrame(
            {x + double(i) * (kDotSide + kDotGap), (kPageDotsHeight - kDotSide) / 2, kDotSide, kDotSide});
        dot->setBackgroundColor(gfx::Color::grey(1, int(i) == current ? 1.0 : 0.4));
    }
}
