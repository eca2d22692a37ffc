/*
 * Scrolls a row of equally wide pages by moving the view's own bounds origin, while the pages keep
 * their frames. Drags, page jumps and settling go through setContentOffsetX, which also calls the
 * scroll handler. handlePan notes the offset when a drag begins, follows the finger from there,
 * and on lift picks a page for scrollToPage to animate to.
 */
#include "platform/springboard/SBIconScrollView.h"

#include "platform/runtime/ClassRegistry.h"
#include "platform/ui/PanGestureRecognizer.h"

#include <algorithm>
#include <cmath>

rt::Class* SBIconScrollView::registerClass() {
    // Once: defining the method again would drop a tweak's replacement.
    static rt::Class* const cls = [] {
        rt::Class* c = rt::ClassRegistry::shared().registerClass<SBIconScrollView>("SBIconScrollView");
        if (c)
            c->defineMethod(kLayoutSubviews, &SBIconScrollView::layoutSubviewsImpl);
        return c;
    }();
    return cls;
}

SBIconScrollView::SBIconScrollView(gfx::Rect frame) : ui::View(frame) {
    setClipsToBounds(true);
}

// Needs a shared_ptr owner, because shared_from_this throws without one; that rules out calling it
// from the constructor. A second call does nothing.
void SBIconScrollView::installPanRecognizer() {
    if (pan_)
        return;
    pan_ = std::make_shared<ui::PanGestureRecognizer>();
    pan_->addTarget(std::static_pointer_cast<SBIconScrollView>(shared_from_this()),
                    &SBIconScrollView::handlePan);
    addGestureRecognizer(pan_);
}

void SBIconScrollView::layoutSubviews() {
    rt::Class* cls = registerClass();
    auto imp = cls ? cls->method<LayoutSubviewsIMP>(kLayoutSubviews) : nullptr;
    (imp ? imp : &layoutSubviewsImpl)(*this);
}

void SBIconScrollView::layoutSubviewsImpl(SBIconScrollView& self) {
    // Only the size is used: the origin is the scroll offset and must not shift the pages. At
    // width 320 the third page sits at x = 640.
    gfx::Size size = self.bounds().size;
    for (size_t i = 0; i < self.pages_.size(); ++i)
        self.pages_[i]->setFrame({size.width * double(i), 0, size.width, size.height});
}

void SBIconScrollView::addPage(std::shared_ptr<ui::View> page) {
    addSubview(page);
    pages_.push_back(std::move(page));
    setNeedsLayout();
}

int SBIconScrollView::currentPage() const {
    double width = bounds().size.width;
    if (width <= 0 || pages_.empty())
        return 0;
    // Rounds to the nearest page: offset 170 at width 320 is 0.53, so page 1. The clamp covers
    // offsets beyond either end.
    int page = static_cast<int>(std::lround(contentOffsetX() / width));
    return std::clamp(page, 0, static_cast<int>(pages_.size()) - 1);
}

// The offset at which the last page fills the view: three pages of 320 give 640, not 960.
double SBIconScrollView::maxOffset() const {
    return pages_.empty() ? 0 : bounds().size.width * double(pages_.size() - 1);
}

void SBIconScrollView::setContentOffsetX(double x) {
    gfx::Rect b = bounds();
    b.origin.x = x;
    setBounds(b);
    if (onScroll_)
        onScroll_();
}

void SBIconScrollView::scrollToPage(int page, bool animated) {
    int last = pages_.empty() ? 0 : static_cast<int>(pages_.size()) - 1;
    double x = bounds().size.width * std::clamp(page, 0, last);
    if (animated)
        ui::View::animate(kSettleDuration, 0, ui::AnimationOption::CurveEaseOut,
                          [this, x] { setContentOffsetX(x); });
    else
        setContentOffsetX(x);
}

void SBIconScrollView::handlePan(ui::PanGestureRecognizer& pan) {
    using State = ui::GestureRecognizerState;
    switch (pan.state()) {
    case State::Began:
        dragStartOffset_ = contentOffsetX();
        break;
    case State::Changed:
        // A finger moving left has a negative translation and raises the offset: from 320, a move
        // of -100 gives 420. The clamp stops the drag at the first and last page.
        setContentOffsetX(std::clamp(dragStartOffset_ - pan.translationInView(this).x, 0.0, maxOffset()));
        break;
    case State::Ended:
    case State::Cancelled: {
        double width = bounds().size.width;
        // Without a width there is no page to settle on, and the divisions below would be by zero.
        if (width <= 0)
            return;
        double velocity = pan.velocityInView(this).x;
        int target = static_cast<int>(std::lround(contentOffsetX() / width));
        int start = static_cast<int>(std::lround(dragStartOffset_ / width));
        // A flick adds a page only if the drag has not already rounded to one that way. Starting
        // on page 1, a left flick at 1.3 widths goes from target 1 to 2; at 1.6 widths the target
        // is already 2 and stays.
        if (velocity < -kFlickVelocity && target <= start)
            target = start + 1;
        else if (velocity > kFlickVelocity && target >= start)
            target = start - 1;
        // The target can be -1 or one past the end after a flick at the edge; scrollToPage clamps
        // it.
        scrollToPage(target, true);
        break;
    }
    default:
        break;
    }
}
