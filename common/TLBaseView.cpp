#include "common/TLBaseView.h"

TLBaseView::TLBaseView(gfx::Rect frame) : ui::View(frame) {
    setClipsToBounds(false);
    setBackgroundColor(gfx::Color::clear());
}

bool TLBaseView::pointInside(gfx::Point point, const ui::Event* event) {
    return subviewTakesTouch(*this, point, event);
}

bool TLBaseView::subviewTakesTouch(const ui::View& carrier, gfx::Point point, const ui::Event* event) {
    // A copy: a hit test may run code that changes the subview list.
    const auto subviews = carrier.subviews();
    for (const auto& subview : subviews) {
        gfx::Point converted = carrier.convertPointToView(point, subview.get());
        if (subview->hitTest(converted, event))
            return true;
    }
    return false;
}
