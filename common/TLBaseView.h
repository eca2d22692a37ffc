#pragma once
// A carrier view as large as a home-screen page that must not swallow the
// touches meant for what lies behind it: a point counts as inside only where
// one of its subviews would take a touch.
#include "platform/ui/View.h"

class TLBaseView : public ui::View {
  public:
    explicit TLBaseView(gfx::Rect frame = {});

    bool pointInside(gfx::Point point, const ui::Event* event) override;
    std::string className() const override { return "TLBaseView"; }

    // True when a direct subview of `carrier`, asked back-most first, hit-tests
    // to a view at `point` (given in the carrier's coordinates). Shared with
    // PIWindow, which follows the same rule.
    static bool subviewTakesTouch(const ui::View& carrier, gfx::Point point, const ui::Event* event);
};
